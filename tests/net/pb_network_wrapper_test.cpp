#include "net/pb_network_wrapper.h"
#include "net/websocket.h"

#include <google/protobuf/stubs/logging.h>
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <stdexcept>

#include "engine/core/log.h"
#include "loopback_server.h"
#include "net_fixture.h"

namespace nettest {

using engine::Log;
using GSProto::CSMessage;
using GSProto::SCMessage;
using net::NetworkManager;
using net::PBNetworkWrapper;

namespace {

std::vector<uint8_t> Frame(const SCMessage& m) {
    std::string payload;
    m.SerializeToString(&payload);
    const size_t len = payload.size() + 2;
    std::vector<uint8_t> f(len);
    f[0] = static_cast<uint8_t>(len >> 8);
    f[1] = static_cast<uint8_t>(len & 0xFF);
    std::copy(payload.begin(), payload.end(), f.begin() + 2);
    return f;
}

SCMessage Death(int handle) {
    SCMessage m;
    m.set_icmd(GSProto::CMD_DEATH);
    m.mutable_scdeath()->set_entityhandle(handle);
    m.mutable_scdeath()->set_irelivetime(handle % 7);
    return m;
}

std::vector<uint8_t> Stream(int count) {
    std::vector<uint8_t> s;
    for (int i = 0; i < count; ++i) {
        auto f = Frame(Death(1000 + i));
        s.insert(s.end(), f.begin(), f.end());
    }
    return s;
}

void Feed(const std::vector<uint8_t>& b, size_t from, size_t to) {
    PBNetworkWrapper::OnNetworkRcv(b.data(), static_cast<int>(from), static_cast<int>(to - from));
}

class Codec : public nettest::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        PBNetworkWrapper::mRecvEvent.Add(this, [this](const PBNetworkWrapper::MessagePtr& m) {
            handles.push_back(m->has_scdeath() ? m->scdeath().entityhandle() : -m->icmd());
        });
    }
    std::vector<int> handles;
};

std::vector<uint8_t> Queued() {
    auto& q = NetworkManager::SendQueue();
    std::vector<uint8_t> out(static_cast<size_t>(q.GetDataSize()));
    int n = static_cast<int>(out.size());
    q.PeekData(out.data(), 0, n);
    return out;
}

TEST_F(Codec, SendFramesWithBigEndianLength) {
    CSMessage m;
    m.set_icmd(GSProto::CMD_MOVE);
    m.mutable_move();  // encodes to 5 bytes
    ASSERT_TRUE(PBNetworkWrapper::SendData(m));
    EXPECT_EQ(Queued(), (std::vector<uint8_t>{0x00, 0x07, 0x08, 0x92, 0x4E, 0x1A, 0x00}));
}

// A join request of exactly `payload` encoded bytes.
CSMessage JoinOfSize(size_t payload) {
    CSMessage m;
    m.set_icmd(GSProto::CMD_FAST_JOINGAME);
    m.mutable_fastjoingame()->set_strname("");
    // 3 (iCmd) + 1 (key) + len(body) + body; body = 1 + len(name) + name.
    for (size_t name = 0;; ++name) {
        m.mutable_fastjoingame()->set_strname(std::string(name, 'x'));
        if (m.ByteSizeLong() >= payload) break;
    }
    return m;
}

TEST_F(Codec, SendPayloadLimitIs10238) {
    Log::Capture cap;
    auto ok = JoinOfSize(10238);
    ASSERT_EQ(ok.ByteSizeLong(), 10238u);
    EXPECT_TRUE(PBNetworkWrapper::SendData(ok));
    const auto q = Queued();
    ASSERT_EQ(q.size(), 10240u);
    EXPECT_EQ(q[0], 0x28);
    EXPECT_EQ(q[1], 0x00);

    auto big = JoinOfSize(10239);
    ASSERT_EQ(big.ByteSizeLong(), 10239u);
    EXPECT_FALSE(PBNetworkWrapper::SendData(big));
    EXPECT_TRUE(cap.Contains("Send Fail|"));
    EXPECT_EQ(Queued().size(), 10240u);

    CSMessage missing;  // no iCmd
    EXPECT_FALSE(PBNetworkWrapper::SendData(missing));
    EXPECT_EQ(cap.Count("Send Fail|"), 2u);
}

TEST_F(Codec, ParsesFramesWhateverTheChunking) {
    const auto s = Stream(5);
    std::vector<int> want{1000, 1001, 1002, 1003, 1004};
    // One chunk, then a split at every byte boundary, then one byte at a time.
    Feed(s, 0, s.size());
    EXPECT_EQ(handles, want);
    for (size_t cut = 1; cut < s.size(); ++cut) {
        handles.clear();
        Feed(s, 0, cut);
        Feed(s, cut, s.size());
        ASSERT_EQ(handles, want) << "cut at " << cut;
    }
    handles.clear();
    for (size_t i = 0; i < s.size(); ++i) Feed(s, i, i + 1);
    EXPECT_EQ(handles, want);
    // Random chunk sizes over a long stream.
    const auto big = Stream(2000);
    handles.clear();
    std::mt19937 rng(7);
    for (size_t at = 0; at < big.size();) {
        const size_t n = std::min(big.size() - at, static_cast<size_t>(rng() % 64 + 1));
        Feed(big, at, at + n);
        at += n;
    }
    ASSERT_EQ(handles.size(), 2000u);
    EXPECT_EQ(handles.back(), 2999);
    EXPECT_EQ(PBNetworkWrapper::CacheQueue().GetDataSize(), 0);
}

// Frames are parsed where they lie in the reassembly queue; one that wraps
// past the end of its storage (header or payload) must come out whole. A
// large frame held ahead of them keeps the queue from moving its bytes to
// the front, so the small ones really wrap at every offset.
TEST_F(Codec, FramesWrappingPastTheQueueEndAreParsedWhole) {
    SCMessage bulky = Death(999);
    bulky.GetReflection()->MutableUnknownFields(&bulky)->AddLengthDelimited(
        2000, std::string(PBNetworkWrapper::kCompactBytes, 'x'));
    const auto big = Frame(bulky);
    const auto s = Stream(2);
    auto& q = PBNetworkWrapper::CacheQueue();
    std::vector<uint8_t> filler(static_cast<size_t>(q.GetSpace()));
    for (size_t before = 1; before <= s.size(); ++before) {
        handles.clear();
        q.Clear();
        int n = q.GetSpace() - static_cast<int>(before + big.size());
        ASSERT_TRUE(q.PushData(filler.data(), 0, n));
        ASSERT_TRUE(q.PopData(nullptr, 0, n));
        ASSERT_TRUE(q.PushData(big.data(), 0, static_cast<int>(big.size())));
        Feed(s, 0, s.size());
        ASSERT_EQ(handles, (std::vector<int>{999, 1000, 1001})) << before << " bytes before the end";
        EXPECT_EQ(q.GetDataSize(), 0);
    }
}

// Decoded messages are reused once released; one a subscriber keeps is not.
TEST_F(Codec, KeptMessagesStayAsDecoded) {
    std::vector<PBNetworkWrapper::MessagePtr> kept;
    PBNetworkWrapper::mRecvEvent.Add(&kept, [&](const PBNetworkWrapper::MessagePtr& m) {
        if (m->scdeath().entityhandle() % 10 == 0) kept.push_back(m);
    });
    const auto s = Stream(300);
    Feed(s, 0, s.size());
    ASSERT_EQ(kept.size(), 30u);
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i]->scdeath().entityhandle(), static_cast<int>(1000 + 10 * i));
        EXPECT_EQ(kept[i]->scdeath().irelivetime(), (1000 + 10 * static_cast<int>(i)) % 7);
    }
    EXPECT_EQ(handles.size(), 300u);
}

TEST_F(Codec, FrameOverThreeChunksRaisesAfterTheThird) {
    const auto f = Frame(Death(42));
    Feed(f, 0, 1);
    Feed(f, 1, 4);
    EXPECT_TRUE(handles.empty());
    Feed(f, 4, f.size());
    EXPECT_EQ(handles, std::vector<int>{42});
}

TEST_F(Codec, EmptyFrameWaitsForOneMoreByte) {
    Log::Capture cap;
    const std::vector<uint8_t> empty{0x00, 0x02};
    Feed(empty, 0, 2);
    EXPECT_EQ(PBNetworkWrapper::CacheQueue().GetDataSize(), 2);
    EXPECT_FALSE(cap.Contains("Deserialize fail---"));
    const auto f = Frame(Death(5));
    Feed(f, 0, 1);
    // The empty payload lacks iCmd: rejected, and the next frame still comes.
    EXPECT_TRUE(cap.Contains("Deserialize fail---"));
    Feed(f, 1, f.size());
    EXPECT_EQ(handles, std::vector<int>{5});
}

// A length that cannot be right leaves the rest of the stream unreadable:
// one line, nothing raised, nothing kept, and the connection counts as lost.
TEST_F(Codec, ImpossibleLengthEndsTheStream) {
    struct Case {
        uint8_t hi, lo;
        const char* line;
    };
    for (const Case c : {Case{0x00, 0x00, "Invalid Parse Pkg|-2|0"},
                         Case{0x00, 0x01, "Invalid Parse Pkg|-1|1"},
                         Case{0x28, 0x03, "Invalid Parse Pkg|10241|10243"},
                         Case{0x7F, 0xFF, "Invalid Parse Pkg|32765|32767"},
                         Case{0x80, 0x00, "Invalid Parse Pkg|-32770|-32768"}}) {
        SCOPED_TRACE(c.line);
        Log::Capture cap;
        handles.clear();
        int closes = 0;
        PBNetworkWrapper::mCloseEvent.Add(&closes, [&] { ++closes; });
        // Refused as soon as the header is in: an oversize frame is not waited for.
        std::vector<uint8_t> chunk{c.hi, c.lo};
        for (int i = 0; i < 3; ++i) {
            const auto f = Frame(Death(9));
            chunk.insert(chunk.end(), f.begin(), f.end());
        }
        Feed(chunk, 0, chunk.size());
        EXPECT_EQ(cap.Count("Invalid Parse Pkg|"), 1u);
        EXPECT_TRUE(cap.Contains(c.line));
        EXPECT_TRUE(handles.empty());
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(PBNetworkWrapper::CacheQueue().GetDataSize(), 0);
        PBNetworkWrapper::mCloseEvent.Remove(&closes);
        // A new stream parses from its first byte.
        const auto f = Frame(Death(3));
        Feed(f, 0, f.size());
        EXPECT_EQ(handles, std::vector<int>{3});
    }
}

// Over TCP the connection itself is dropped: the closed event (the login
// controller reconnects from it), the socket closed, the rest never read.
TEST_F(Codec, ImpossibleLengthFromTheServerDropsTheConnection) {
    PBNetworkWrapper::Init();
    std::atomic<int> ups{0}, closes{0};
    PBNetworkWrapper::mConnectEvent.Add(&ups, [&](bool ok) { ups += ok; });
    PBNetworkWrapper::mCloseEvent.Add(&closes, [&] { ++closes; });
    nettest::LoopbackServer server;
    PBNetworkWrapper::Connect("127.0.0.1", server.Port());
    nettest::Peer peer = server.Accept();
    ASSERT_TRUE(peer.Valid());
    ASSERT_TRUE(nettest::PumpUntil([&] { return ups.load() == 1; }, NetworkManager::RunNetwork));
    EXPECT_TRUE(PBNetworkWrapper::IsConnected());
    std::vector<uint8_t> bytes = Frame(Death(1));
    bytes.insert(bytes.end(), {0x00, 0x01});
    for (int i = 0; i < 50; ++i) {
        const auto f = Frame(Death(2));
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    Log::Capture cap;
    ASSERT_TRUE(peer.Send(bytes));
    ASSERT_TRUE(nettest::PumpUntil([&] { return closes.load() == 1; }, NetworkManager::RunNetwork));
    EXPECT_TRUE(peer.SeesClose());
    for (int i = 0; i < 20; ++i) NetworkManager::RunNetwork();
    EXPECT_EQ(handles, std::vector<int>{1});
    EXPECT_EQ(closes.load(), 1);
    EXPECT_EQ(cap.Count("Invalid Parse Pkg|"), 1u);
    EXPECT_EQ(NetworkManager::State(), net::enSocketState_Error);
    EXPECT_FALSE(NetworkManager::HasSocket());
    EXPECT_FALSE(PBNetworkWrapper::IsConnected());
}

// A server list of exactly `payload` encoded bytes.
SCMessage RsListOfSize(size_t payload) {
    SCMessage m;
    m.set_icmd(GSProto::CMD_GET_RSLIST);
    auto* list = m.mutable_scrslist();
    list->add_sziplist("");
    for (size_t n = 0; m.ByteSizeLong() < payload; ++n) list->set_sziplist(0, std::string(n, 'h'));
    return m;
}

TEST_F(Codec, ReceivedPayloadLimitIs10240) {
    Log::Capture cap;
    auto fits = RsListOfSize(10240);
    ASSERT_EQ(fits.ByteSizeLong(), 10240u);
    const auto ok = Frame(fits);
    Feed(ok, 0, ok.size());
    EXPECT_EQ(handles, std::vector<int>{-GSProto::CMD_GET_RSLIST});

    auto over = RsListOfSize(10241);
    ASSERT_EQ(over.ByteSizeLong(), 10241u);
    const auto big = Frame(over);
    Feed(big, 0, big.size());
    EXPECT_TRUE(cap.Contains("Invalid Parse Pkg|10241|10243"));
    EXPECT_EQ(handles.size(), 1u);
}

TEST_F(Codec, UnknownTagsInAFrameAreIgnored) {
    auto m = Death(6);
    std::string payload;
    m.SerializeToString(&payload);
    payload += std::string("\xA0\x01\x05", 3);  // tag 20, varint 5
    std::vector<uint8_t> f{0, static_cast<uint8_t>(payload.size() + 2)};
    f.insert(f.end(), payload.begin(), payload.end());
    std::string seen;
    PBNetworkWrapper::mRecvEvent.Add(&seen, [&](const PBNetworkWrapper::MessagePtr& msg) {
        seen = msg->scdeath().DebugString();
    });
    Feed(f, 0, f.size());
    EXPECT_EQ(handles, std::vector<int>{6});
    EXPECT_EQ(seen, Death(6).scdeath().DebugString());
}

TEST_F(Codec, UndecodablePayloadIsLoggedAndSkipped) {
    Log::Capture cap;
    std::vector<uint8_t> s{0x00, 0x05, 0x08, 0x9C, 0xFF};  // truncated varint
    const auto f = Frame(Death(3));
    s.insert(s.end(), f.begin(), f.end());
    Feed(s, 0, s.size());
    EXPECT_EQ(cap.Count("Deserialize fail---"), 1u);
    EXPECT_EQ(handles, std::vector<int>{3});
}

// A server that sends nothing readable is given up as lost after so many
// bad frames in a row; one frame that decodes, or a new stream, starts the
// count again, and what follows the last bad frame is not read.
TEST_F(Codec, ServerSendingOnlyBadFramesIsALostConnection) {
    Log::Capture cap;
    int closes = 0;
    PBNetworkWrapper::mCloseEvent.Add(&closes, [&] { ++closes; });
    const int most = PBNetworkWrapper::kMaxBadFrames;
    auto bad = [](int n) {
        std::vector<uint8_t> s;
        for (int i = 0; i < n; ++i) s.insert(s.end(), {0x00, 0x02});
        return s;
    };
    auto feed = [](std::vector<uint8_t> s, const std::vector<uint8_t>& tail = {}) {
        s.insert(s.end(), tail.begin(), tail.end());
        Feed(s, 0, s.size());
    };
    const auto good = Frame(Death(5));

    feed(bad(most - 1), good);
    feed(bad(most - 1), good);
    feed(bad(most - 1), {0x00});  // the start of the next frame
    PBNetworkWrapper::OnStreamReset();
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(handles, (std::vector<int>{5, 5}));

    feed(bad(most), good);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(handles.size(), 2u);  // the frame after the last bad one is not read
    EXPECT_EQ(PBNetworkWrapper::CacheQueue().GetDataSize(), 0);
    EXPECT_EQ(cap.Count("Deserialize fail---"), static_cast<size_t>(4 * most - 3));
    PBNetworkWrapper::mCloseEvent.Remove(&closes);
}

TEST_F(Codec, SubscribersRunInOrderAndAFailingOneIsContained) {
    Log::Capture cap;
    std::vector<std::string> calls;
    int failing = 0;
    PBNetworkWrapper::mRecvEvent.Add(&calls, [&](const PBNetworkWrapper::MessagePtr& m) {
        calls.push_back("second");
        if (m->scdeath().entityhandle() == 1000) {
            ++failing;
            throw std::runtime_error("bad handle");
        }
    });
    PBNetworkWrapper::mRecvEvent.Add(
        &failing, [&](const PBNetworkWrapper::MessagePtr&) { calls.push_back("third"); });
    const auto s = Stream(2);
    Feed(s, 0, s.size());
    EXPECT_TRUE(cap.Contains("Deserialize fail---bad handle"));
    EXPECT_EQ(handles, (std::vector<int>{1000, 1001}));
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "second", "third"}));
}

TEST_F(Codec, SubscriberMaySendWhileHandling) {
    PBNetworkWrapper::mRecvEvent.Add(&handles, [&](const PBNetworkWrapper::MessagePtr& m) {
        CSMessage reply;
        reply.set_icmd(GSProto::CMD_PING);
        PBNetworkWrapper::SendData(reply);
        handles.push_back(m->scdeath().entityhandle() + 1);
    });
    const auto s = Stream(2);
    Feed(s, 0, s.size());
    EXPECT_EQ(handles, (std::vector<int>{1000, 1001, 1001, 1002}));
    EXPECT_EQ(Queued().size(), 10u);
}

TEST_F(Codec, NewConnectionEmptiesTheReassemblyQueue) {
    PBNetworkWrapper::Init();
    const auto f = Frame(Death(8));
    Feed(f, 0, f.size() - 1);  // a frame cut off by a lost connection
    EXPECT_GT(PBNetworkWrapper::CacheQueue().GetDataSize(), 0);
    PBNetworkWrapper::Connect("", 1);  // no address: nothing starts, but the old stream is gone
    EXPECT_EQ(PBNetworkWrapper::CacheQueue().GetDataSize(), 0);
    Feed(f, 0, f.size());
    EXPECT_EQ(handles, std::vector<int>{8});
}

// A WebSocket message can be as large as the reassembly queue while the
// queue still holds the start of a frame.
TEST_F(Codec, LargestWebSocketMessageAfterAPartialFrameLosesNothing) {
    const int count = 70000;
    const auto s = Stream(count);
    const size_t big = net::WebSocket::kMaxMessageSize;
    ASSERT_GT(s.size(), big + 3);
    PBNetworkWrapper::OnWebSocketRcvMsg({s.begin(), s.begin() + 3});
    PBNetworkWrapper::OnWebSocketRcvMsg({s.begin() + 3, s.begin() + 3 + static_cast<ptrdiff_t>(big)});
    PBNetworkWrapper::OnWebSocketRcvMsg({s.begin() + 3 + static_cast<ptrdiff_t>(big), s.end()});
    std::vector<int> want(count);
    for (int i = 0; i < count; ++i) want[static_cast<size_t>(i)] = 1000 + i;
    EXPECT_EQ(handles, want);
    EXPECT_EQ(PBNetworkWrapper::CacheQueue().GetDataSize(), 0);
}

TEST_F(Codec, WebSocketEntryPoints) {
    std::vector<std::string> seen;
    PBNetworkWrapper::mConnectEvent.Add(&seen,
                                        [&](bool ok) { seen.push_back(ok ? "up" : "down"); });
    PBNetworkWrapper::mCloseEvent.Add(&seen, [&] { seen.push_back("closed"); });
    const auto f = Frame(Death(4));
    PBNetworkWrapper::OnWebSocketRcvMsg(std::vector<uint8_t>(f.begin(), f.begin() + 3));
    PBNetworkWrapper::OnWebSocketConnectResult("");  // a new stream: the partial frame goes
    PBNetworkWrapper::OnWebSocketRcvMsg(f);
    PBNetworkWrapper::OnWebSocketConnectResult("refused");
    PBNetworkWrapper::OnWebSocketError("gone");
    EXPECT_EQ(handles, std::vector<int>{4});
    EXPECT_EQ(seen, (std::vector<std::string>{"up", "down", "closed"}));
}

TEST_F(Codec, ProtobufLogGoesToOurLog) {
    Log::Capture cap;
    PBNetworkWrapper::Init();
    GOOGLE_LOG(ERROR) << "parse trouble";
    EXPECT_TRUE(cap.Contains("parse trouble"));
}

// protobuf accepts invalid UTF-8 in a string field and, in builds with its
// debug checks, logs it each time: a server sending it in every frame gets
// one line, not one per frame, and its messages still arrive. Other protobuf
// lines are not held back.
TEST_F(Codec, InvalidUtf8ComplaintIsNotRepeatedPerFrame) {
    Log::Capture cap;
    PBNetworkWrapper::Init();
    SCMessage m;
    m.set_icmd(GSProto::CMD_GET_RSLIST);
    m.mutable_scrslist()->add_sziplist("ab");
    auto f = Frame(m);
    f.back() = 0xFF;
    std::vector<uint8_t> s;
    for (int i = 0; i < 50; ++i) s.insert(s.end(), f.begin(), f.end());
    Feed(s, 0, s.size());
    EXPECT_EQ(handles.size(), 50u);
    // The same line as protobuf's own, for builds that compile its check out.
    for (int i = 0; i < 50; ++i)
        GOOGLE_LOG(ERROR) << "String field 'GSProto.CMD_GET_RSLIST_SC.szIpList' contains "
                             "invalid UTF-8 data when parsing a protocol buffer.";
    EXPECT_EQ(cap.Count("invalid UTF-8"), 1u);
    GOOGLE_LOG(ERROR) << "parse trouble";
    GOOGLE_LOG(ERROR) << "parse trouble";
    EXPECT_EQ(cap.Count("parse trouble"), 2u);
}

}  // namespace

}  // namespace nettest
