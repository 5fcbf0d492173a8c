#include "net/network_manager.h"

#include <gtest/gtest.h>

#include <chrono>

#include <thread>

#include <algorithm>
#include <atomic>
#include <boost/asio/post.hpp>
#include <mutex>

#include "engine/core/log.h"
#include "loopback_server.h"
#include "net/io_service.h"
#include "net/pb_network_wrapper.h"
#include "net_fixture.h"

namespace nettest {

using engine::Log;
using net::NetworkManager;
using net::PBNetworkWrapper;
using nettest::LoopbackServer;
using nettest::Peer;
using nettest::PumpUntil;

namespace {

std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 131u + seed) ^ (i >> 9));
    return v;
}

class Transport : public nettest::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        NetworkManager::mConnectedEvent.Add(this, [this](bool ok) { (ok ? connected : failed)++; });
        NetworkManager::mClosedEvent.Add(this, [this] { closed++; });
        NetworkManager::mReceiveEvent.Add(this, [this](const uint8_t* b, int begin, int len) {
            received.insert(received.end(), b + begin, b + begin + len);
            ++chunks;
        });
    }
    static void Frame() { NetworkManager::RunNetwork(); }
    // Queues as much of the rest of `stream` as the send queue has room for,
    // then runs a frame.
    static void PushSome(const std::vector<uint8_t>& stream, size_t& pushed) {
        const int room = NetworkManager::SendQueue().GetFreeSize() - 1;
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(room), stream.size() - pushed));
        if (n > 0 && NetworkManager::SendData(stream.data(), static_cast<int>(pushed), n))
            pushed += static_cast<size_t>(n);
        Frame();
    }
    bool Pump(const std::function<bool()>& done, int timeoutMs = 5000) {
        return PumpUntil(done, Frame, timeoutMs);
    }

    // Connects to the server and accepts the connection on its side.
    Peer ConnectTo(LoopbackServer& server) {
        const int before = connected.load();
        NetworkManager::Connect("127.0.0.1", server.Port());
        Peer peer = server.Accept();
        EXPECT_TRUE(peer.Valid());
        EXPECT_TRUE(Pump([&] { return connected.load() > before; }));
        return peer;
    }

    std::atomic<int> connected{0}, failed{0}, closed{0};
    std::vector<uint8_t> received;
    int chunks = 0;
};

TEST_F(Transport, MovesBytesBothWays) {
    LoopbackServer server;
    Peer peer = ConnectTo(server);
    EXPECT_EQ(NetworkManager::State(), net::enSocketState_Connected);

    const auto up = Pattern(3000, 1);
    ASSERT_TRUE(NetworkManager::SendData(up.data(), 0, static_cast<int>(up.size())));
    Frame();
    EXPECT_EQ(peer.Read(up.size()), up);

    const auto down = Pattern(50000, 2);
    ASSERT_TRUE(peer.Send(down));
    ASSERT_TRUE(Pump([&] { return received.size() >= down.size(); }));
    EXPECT_EQ(received, down);
    EXPECT_EQ(closed.load(), 0);
}

TEST_F(Transport, BytesHandedOnLateSayHowLongAgoTheyArrived) {
    LoopbackServer server;
    Peer peer = ConnectTo(server);
    nettest::FakeClock clock;
    double lateness = -1.0;
    NetworkManager::mReceiveEvent.Add(&lateness, [&](const uint8_t*, int, int) { lateness = NetworkManager::DeliveryLateness(); });
    ASSERT_TRUE(peer.Send(Pattern(10, 3)));
    ASSERT_TRUE(PumpUntil([] { return NetworkManager::ReceiveQueue().GetDataSize() == 10; }, [] {}));
    clock.Advance(std::chrono::milliseconds(250));  // the frame that reads them comes late
    Frame();
    EXPECT_DOUBLE_EQ(lateness, 0.25);
    EXPECT_EQ(NetworkManager::DeliveryLateness(), 0.0);  // only inside the receive event
    NetworkManager::mReceiveEvent.Remove(&lateness);
}

TEST_F(Transport, ConnectByNameAndAddressList) {
    LoopbackServer server;
    NetworkManager::Connect("localhost", server.Port());
    Peer a = server.Accept();
    ASSERT_TRUE(Pump([&] { return connected.load() == 1; }));

    // The list is tried in order: the refusing address first, then the server.
    std::vector<net::IPAddress> list;
    ASSERT_TRUE(NetworkManager::Resolve("127.0.0.2", list));
    list.push_back(boost::asio::ip::make_address("127.0.0.1"));
    NetworkManager::Connect(list, server.Port());
    Peer b = server.Accept();
    ASSERT_TRUE(b.Valid());
    ASSERT_TRUE(Pump([&] { return connected.load() == 2; }));
    EXPECT_TRUE(a.SeesClose());  // the first connection was dropped
    EXPECT_EQ(failed.load(), 0);
}

TEST_F(Transport, RefusedConnectReportsFailure) {
    Log::Capture cap;
    const int port = nettest::RefusingPort();
    NetworkManager::Connect("127.0.0.1", port);
    ASSERT_TRUE(Pump([&] { return failed.load() == 1; }));
    EXPECT_EQ(NetworkManager::State(), net::enSocketState_Error);
    EXPECT_FALSE(NetworkManager::HasSocket());
    EXPECT_EQ(connected.load(), 0);
    // The line names the address, so a wrong --server shows at once.
    EXPECT_TRUE(cap.Contains("Connect fail|"));
    EXPECT_TRUE(cap.Contains("(127.0.0.1:" + std::to_string(port) + ")"));
}

// An IPv6 address has no IPv4 address to resolve to, and fails without
// asking a name server, so the test never waits on one.
TEST_F(Transport, NameThatDoesNotResolveStartsNothing) {
    Log::Capture cap;
    for (const char* name : {"", "2001:db8::1"}) {
        NetworkManager::Connect(name, 1000);
        EXPECT_EQ(NetworkManager::State(), net::enSocketState_Connecting);
    }
    ASSERT_TRUE(nettest::DrainIoThread());
    EXPECT_EQ(connected.load() + failed.load(), 0);
    EXPECT_EQ(cap.Count("Resolve fail|"), 2u);
}

TEST_F(Transport, PeerThatClosesAtOnceIsALostConnection) {
    Log::Capture cap;
    LoopbackServer server;
    Peer peer = ConnectTo(server);
    peer.Close();
    ASSERT_TRUE(Pump([&] { return closed.load() == 1; }));
    EXPECT_EQ(NetworkManager::State(), net::enSocketState_Error);
    EXPECT_FALSE(NetworkManager::HasSocket());
    ASSERT_TRUE(nettest::DrainIoThread());
    EXPECT_EQ(closed.load(), 1);
    // A server ending the connection is not a failure of ours.
    const auto lines = cap.Sink().Lines();
    const auto lost = std::find_if(lines.begin(), lines.end(), [](const engine::LogLine& l) {
        return l.message == "Receive fail|connection closed by peer";
    });
    ASSERT_NE(lost, lines.end());
    EXPECT_EQ(lost->level, engine::LogLevel::Info);
    EXPECT_EQ(cap.Count("Receive fail|"), 1u);
}

// A flood already received is handed on over several frames, in order.
TEST_F(Transport, OneFrameDeliversABoundedShareOfAFlood) {
    LoopbackServer server;
    Peer peer = ConnectTo(server);
    const auto sent = Pattern(300000, 7);
    ASSERT_TRUE(peer.Send(sent));
    ASSERT_TRUE(PumpUntil([] { return NetworkManager::ReceiveQueue().GetDataSize() == 300000; }, [] {}));
    Frame();
    EXPECT_GT(received.size(), 0u);
    EXPECT_LE(received.size(), static_cast<size_t>(NetworkManager::kMaxPumpBytes));
    ASSERT_TRUE(Pump([&] { return received.size() == sent.size(); }));
    EXPECT_EQ(received, sent);
}

TEST_F(Transport, QueuedBeforeConnectIsDroppedQueuedWhileConnectingIsSent) {
    const auto stale = Pattern(100, 3);
    const auto fresh = Pattern(200, 4);
    NetworkManager::SendData(stale.data(), 0, 100);
    LoopbackServer server;
    NetworkManager::Connect("127.0.0.1", server.Port());
    EXPECT_EQ(NetworkManager::SendQueue().GetDataSize(), 0);
    NetworkManager::SendData(fresh.data(), 0, 200);
    Peer peer = server.Accept();
    ASSERT_TRUE(Pump([&] {
        return connected.load() == 1 && !NetworkManager::IsSending() &&
               NetworkManager::SendQueue().GetDataSize() == 0;
    }));
    EXPECT_EQ(peer.Read(200), fresh);
}

TEST_F(Transport, NothingMovesWithoutAConnectedSocket) {
    LoopbackServer server;
    Peer peer = ConnectTo(server);
    const auto down = Pattern(500, 5);
    peer.Send(down);
    ASSERT_TRUE(
        PumpUntil([] { return NetworkManager::ReceiveQueue().GetDataSize() == 500; }, [] {}));
    NetworkManager::Close();
    EXPECT_EQ(NetworkManager::State(), net::enSocketState_Connected);  // Close leaves the state
    const auto up = Pattern(10, 6);
    NetworkManager::SendData(up.data(), 0, 10);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(NetworkManager::SendQueue().GetDataSize(), 10);
    EXPECT_TRUE(peer.SeesClose());
}

TEST_F(Transport, FullSendQueueDropsTheBytes) {
    Log::Capture cap;
    std::vector<uint8_t> big(NetworkManager::kQueueSize - 1);
    EXPECT_TRUE(NetworkManager::SendData(big.data(), 0, static_cast<int>(big.size())));
    EXPECT_FALSE(NetworkManager::SendData(big.data(), 0, 1));
    EXPECT_TRUE(cap.Contains("Push Fail|1"));
    EXPECT_TRUE(cap.Contains("Data Overflow"));
    EXPECT_EQ(NetworkManager::SendQueue().GetDataSize(), NetworkManager::kQueueSize - 1);
}

// A peer that does not read makes the kernel take only part of a send; the
// rest stays queued, later frames send it, and the stream arrives whole
// across many wraps of the queue.
TEST_F(Transport, PartialSendsAndWrappedQueueKeepTheStream) {
    LoopbackServer server(16, 4096);
    Peer peer = ConnectTo(server);
    const auto stream = Pattern(12 << 20, 7);
    size_t pushed = 0;
    auto pushMore = [&] { PushSome(stream, pushed); };
    // Fill until the kernel stops taking bytes from us.
    ASSERT_TRUE(PumpUntil(
        [&] { return NetworkManager::SendQueue().GetFreeSize() <= 1 || pushed == stream.size(); },
        pushMore, 10000));
    ASSERT_LT(pushed, stream.size()) << "the kernel took everything";

    std::vector<uint8_t> got;
    std::thread reader([&] { got = peer.Read(stream.size(), 20000); });
    ASSERT_TRUE(PumpUntil(
        [&] { return pushed == stream.size() && NetworkManager::SendQueue().GetDataSize() == 0; },
        pushMore, 20000));
    reader.join();
    ASSERT_EQ(got.size(), stream.size());
    EXPECT_TRUE(got == stream);
}

// With the queued bytes wrapped past the end of the storage, one send takes
// only the run up to the end; the rest goes with a later frame.
TEST_F(Transport, OneSendStopsAtTheEndOfTheStorage) {
    LoopbackServer server;
    Peer peer = ConnectTo(server);
    const auto lead = Pattern(NetworkManager::kQueueSize - 1000, 12);
    NetworkManager::SendData(lead.data(), 0, static_cast<int>(lead.size()));
    std::vector<uint8_t> got;
    std::thread reader([&] { got = peer.Read(lead.size() + 3000); });
    ASSERT_TRUE(Pump([] {
        return NetworkManager::SendQueue().GetDataSize() == 0 && !NetworkManager::IsSending();
    }));
    const auto tail = Pattern(3000, 13);
    NetworkManager::SendData(tail.data(), 0, 3000);
    NetworkManager::ProcessSend();
    ASSERT_TRUE(PumpUntil([] { return !NetworkManager::IsSending(); }, [] {}));
    EXPECT_EQ(NetworkManager::SendQueue().GetDataSize(), 2000);
    ASSERT_TRUE(Pump([] { return NetworkManager::SendQueue().GetDataSize() == 0; }));
    reader.join();
    std::vector<uint8_t> want = lead;
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_TRUE(got == want);
}

// A connection replaced while a send of it is unfinished: that send was
// handed send-queue storage that the new connection's bytes then reuse. Its
// completion is ignored, so the new peer gets exactly the new stream.
TEST_F(Transport, SendInFlightOnAReplacedConnectionLeavesTheNewStreamWhole) {
    LoopbackServer slow(16, 4096);
    Peer stuck = ConnectTo(slow);
    const auto old = Pattern(12 << 20, 16);
    size_t oldPushed = 0;
    ASSERT_TRUE(PumpUntil(
        [&] { return NetworkManager::SendQueue().GetFreeSize() <= 1 || oldPushed == old.size(); },
        [&] { PushSome(old, oldPushed); }, 10000));
    ASSERT_LT(oldPushed, old.size()) << "the kernel took everything";
    ASSERT_TRUE(NetworkManager::IsSending());

    LoopbackServer server;
    Peer fresh = ConnectTo(server);
    const auto stream = Pattern(3 * NetworkManager::kQueueSize, 17);
    size_t pushed = 0;
    std::vector<uint8_t> got;
    std::thread reader([&] { got = fresh.Read(stream.size(), 20000); });
    ASSERT_TRUE(PumpUntil(
        [&] { return pushed == stream.size() && NetworkManager::SendQueue().GetDataSize() == 0; },
        [&] { PushSome(stream, pushed); }, 20000));
    reader.join();
    ASSERT_EQ(got.size(), stream.size());
    EXPECT_TRUE(got == stream);
}

// More than the receive queue holds arrives before the main thread pumps:
// the completion thread waits for room instead of dropping a chunk.
TEST_F(Transport, FullReceiveQueueLosesNothing) {
    Log::Capture cap;
    LoopbackServer server;
    Peer peer = ConnectTo(server);
    const auto down = Pattern(3 * NetworkManager::kQueueSize, 9);
    std::thread writer([&] { peer.Send(down); });
    ASSERT_TRUE(PumpUntil([&] { return cap.Contains("receive queue full, waiting for room"); }, [] {}));
    ASSERT_TRUE(Pump([&] { return received.size() >= down.size(); }, 10000));
    writer.join();
    EXPECT_TRUE(received == down);
    EXPECT_FALSE(cap.Contains("Push Fail|"));
}

// The login controller reconnects from inside the closed event; the close
// that follows the event must not take the new connection down.
TEST_F(Transport, ReconnectFromInsideTheClosedEventSurvives) {
    LoopbackServer server;
    NetworkManager::mClosedEvent.Add(&server,
                                     [&] { NetworkManager::Connect("127.0.0.1", server.Port()); });
    Peer first = ConnectTo(server);
    first.Close();
    Peer second = server.Accept();
    ASSERT_TRUE(second.Valid());
    ASSERT_TRUE(Pump([&] { return connected.load() == 2; }));
    ASSERT_TRUE(nettest::DrainIoThread());
    EXPECT_TRUE(NetworkManager::HasSocket());
    EXPECT_EQ(NetworkManager::State(), net::enSocketState_Connected);
    const auto down = Pattern(1000, 10);
    second.Send(down);
    ASSERT_TRUE(Pump([&] { return received.size() >= 1000; }));
    EXPECT_EQ(received, down);
    const auto up = Pattern(100, 11);
    NetworkManager::SendData(up.data(), 0, 100);
    Frame();
    EXPECT_EQ(second.Read(100), up);
}

// The login controller reconnects to a host name from inside the closed
// event, so a name lookup may hold the completion thread for seconds. The
// frame loop's pump must not wait for it meanwhile.
TEST_F(Transport, SlowClosedEventSubscriberDoesNotStallThePump) {
    LoopbackServer server;
    Peer peer = ConnectTo(server);
    const auto up = Pattern(100, 14);
    NetworkManager::SendData(up.data(), 0, 100);  // something for ProcessSend to look at
    std::atomic<bool> inEvent{false};
    std::atomic<int> frames{0};
    std::atomic<bool> pumpRan{false}, done{false};
    NetworkManager::mClosedEvent.Add(&server, [&] {
        inEvent = true;
        // Stands in for the slow lookup: returns once the main thread has pumped.
        pumpRan = PumpUntil([&] { return frames.load() >= 3; }, [] {}, 3000);
        done = true;
    });
    peer.Close();
    ASSERT_TRUE(PumpUntil([&] { return inEvent.load(); }, [] {}));
    for (int i = 0; i < 3; ++i) {
        Frame();
        ++frames;
    }
    ASSERT_TRUE(Pump([&] { return done.load(); }));
    EXPECT_TRUE(pumpRan.load());
}

// A frame cut off by a lost connection, then a fresh connection: the new
// stream is decoded from its own first byte.
TEST_F(Transport, ConnectionClosedMidFrameAndReopened) {
    LoopbackServer server;
    PBNetworkWrapper::Init();
    std::vector<int> handles;
    PBNetworkWrapper::mRecvEvent.Add(&handles, [&](const PBNetworkWrapper::MessagePtr& m) {
        handles.push_back(m->scdeath().entityhandle());
    });
    PBNetworkWrapper::mCloseEvent.Add(
        &server, [&] { PBNetworkWrapper::Connect("127.0.0.1", server.Port()); });

    GSProto::SCMessage m;
    m.set_icmd(GSProto::CMD_DEATH);
    m.mutable_scdeath()->set_entityhandle(77);
    std::string payload;
    m.SerializeToString(&payload);
    std::vector<uint8_t> frame{0, static_cast<uint8_t>(payload.size() + 2)};
    frame.insert(frame.end(), payload.begin(), payload.end());

    Peer first = ConnectTo(server);
    first.Send(frame.data(), 3);
    ASSERT_TRUE(Pump([] { return PBNetworkWrapper::CacheQueue().GetDataSize() == 3; }));
    first.Close();
    Peer second = server.Accept();
    ASSERT_TRUE(Pump([&] { return connected.load() == 2; }));
    second.Send(frame);
    second.Send(frame);
    ASSERT_TRUE(Pump([&] { return handles.size() == 2; }));
    EXPECT_EQ(handles, (std::vector<int>{77, 77}));
    EXPECT_EQ(PBNetworkWrapper::CacheQueue().GetDataSize(), 0);
}

TEST_F(Transport, ResetStopsAndRestartsTheCompletionThread) {
    for (int round = 0; round < 3; ++round) {
        NetworkManager::Reset();
        std::atomic<int> ok{0};
        NetworkManager::mConnectedEvent.Add(&ok, [&](bool b) { ok += b; });
        LoopbackServer server;
        NetworkManager::Connect("127.0.0.1", server.Port());
        Peer peer = server.Accept();
        ASSERT_TRUE(PumpUntil([&] { return ok.load() == 1; }, Frame));
    }
}

// A completion handler that asks for the context (a reconnect from inside an
// event, a name lookup) while a reset stops the thread: the reset waits for
// the handler and the handler must not wait for the reset.
TEST_F(Transport, ResetWhileAHandlerAsksForTheContext) {
    auto& io = net::IoService::Instance();
    std::atomic<bool> inHandler{false}, asked{false}, restarted{false};
    boost::asio::post(io.Context(), [&] {
        inHandler = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        (void)io.Context();
        asked = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return inHandler.load(); }, [] {}));
    std::thread([&] {
        io.Restart();
        restarted = true;
    }).detach();
    if (!PumpUntil([&] { return restarted.load(); }, [] {}, 5000)) {
        ADD_FAILURE() << "Restart and the handler wait for each other";
        std::_Exit(1);  // both threads are stuck for good; later tests would hang
    }
    EXPECT_TRUE(asked.load());
}

}  // namespace

// Receives land straight in the receive queue's free room. A connection
// replaced in the middle of a flood must leave nothing of its stream in the
// new one: after the reset only the new peer's bytes arrive, in order.
TEST_F(Transport, ReplacedFloodingConnectionLeavesTheNewStreamWhole) {
    NetworkManager::mStreamResetEvent.Add(this, [this] { received.clear(); });
    LoopbackServer oldServer, newServer;
    Peer flooder = ConnectTo(oldServer);
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const std::vector<uint8_t> block(16384, 0xAA);
        while (!stop && flooder.Send(block)) {
        }
    });
    ASSERT_TRUE(Pump([&] { return received.size() > 200000; }));

    std::vector<uint8_t> pattern(300000);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i % 251);
    Peer fresh = ConnectTo(newServer);
    stop = true;
    EXPECT_TRUE(fresh.Send(pattern));
    ASSERT_TRUE(Pump([&] { return received.size() >= pattern.size(); }));
    EXPECT_TRUE(received == pattern);
    flood.join();
}

// Bytes are handed out from the receive queue's storage and dropped after
// their receivers return: a receiver that pumps again must not get them twice.
TEST_F(Transport, PumpFromInsideAReceiverDeliversEachByteOnce) {
    int nested = 0;
    NetworkManager::mReceiveEvent.Add(&nested, [&](const uint8_t*, int, int) {
        ++nested;
        NetworkManager::RunNetwork();
    });
    LoopbackServer server;
    Peer peer = ConnectTo(server);
    const auto down = Pattern(50000, 3);
    ASSERT_TRUE(peer.Send(down));
    ASSERT_TRUE(Pump([&] { return received.size() >= down.size(); }));
    EXPECT_EQ(received, down);
    EXPECT_GT(nested, 0);
}

}  // namespace nettest
