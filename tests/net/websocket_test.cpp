/*
 * Drives the WebSocket path against a server on this machine, first at the level of the socket and
 * its manager, then with the packet codec on top. Work is split in two steps that the tests take
 * apart: an engine frame completes connects and moves arrived messages into the socket's queue,
 * and a pump then hands the queue to subscribers and reports a lost connection. The fixture
 * records those events in three lists, and the tests compare the lists with what the server did.
 * Client and server share the test's thread of control, so each test starts the connect, plays the
 * server's half, and then runs frames until the outcome shows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "framework/deferred_runner.h"
#include "loopback_server.h"
#include "net_fixture.h"
#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"
#include "net/tcp_transport.h"
#include "net/websocket_client.h"
#include "net/websocket_manager.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificate.h"
#include "ws_test_server.h"

namespace nettest {

using engine::Log;
using net::PBNetworkWrapper;
using net::WebSocketManager;
using nettest::PumpUntil;
using nettest::WsTestPeer;
using nettest::WsTestServer;

namespace {

using Bytes = std::vector<uint8_t>;
using BytesRun = std::span<const uint8_t>;

// A literal passed here ends at its first zero byte, so payloads containing one are written as
// Bytes{...} instead.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Frames, the manager's events and a clean transport per test.
class WebSocketTest : public ::testing::Test {
protected:
    // Cleans up before subscribing as well as in TearDown, because the manager and the codec are
    // static and may hold state from a test outside this fixture.
    void SetUp() override {
        Clean();
        WebSocketManager::mConnectEvent.Add(this, [this](const std::string& r) { connects.push_back(r); });
        // The span only views the message, so its bytes are copied to outlast the callback.
        WebSocketManager::mRecvEvent.Add(this, [this](BytesRun b) { received.emplace_back(b.begin(), b.end()); });
        WebSocketManager::mErrorEvent.Add(this, [this](const std::string& e) { errors.push_back(e); });
    }
    void TearDown() override { Clean(); }
    // Everything reset here is static and would otherwise carry over to the next test, including
    // the CA file that the wss test installs.
    static void Clean() {
        WebSocketManager::Reset();
        PBNetworkWrapper::Reset();
        net::NetworkManager::Reset();  // restarts the completion thread
        net::WebSocketClient::ClearCaFile();
        framework::DeferredRunner::Reset();
        engine::Engine::Reset();
    }

    // Game time runs slower than the wall clock here, so the connect's time
    // limit never passes while a loaded machine is still connecting.
    static void Frame(double dt = 0.001) { engine::Engine::Step(dt); }
    // The frame comes first so that what it queues can be delivered by the pump in the same round.
    static void FrameAndPump() {
        Frame();
        WebSocketManager::RunWebSocket();
    }
    // Steps frames without pumping: arrived messages stay in m_Messages and a lost connection
    // stays unreported on the socket, where a test can look at them before calling RunWebSocket
    // itself.
    static bool Frames(const std::function<bool()>& done) { return PumpUntil(done, [] { Frame(); }, 10000); }

    static std::string Url(const WsTestServer& server, const std::string& host = "127.0.0.1",
                           const std::string& scheme = "ws") {
        return scheme + "://" + host + ":" + std::to_string(server.Port()) + "/game";
    }

    // Connects to the server and upgrades there; the connect event is in.
    std::unique_ptr<WsTestPeer> ConnectTo(WsTestServer& server) {
        // Connect only starts the attempt. The server's half of the upgrade is played on the next
        // line, and the event is raised by the frames after that, so the three steps can't be
        // reordered.
        WebSocketManager::Connect(Url(server));
        auto peer = server.AcceptUpgraded();
        // These are EXPECT because gtest's ASSERT macros return without a value and can't be used
        // in a function that returns one; callers check the peer themselves.
        EXPECT_TRUE(peer);
        EXPECT_TRUE(Frames([&] { return !connects.empty(); }));
        return peer;
    }

    // One entry per connect event: an empty string for success, otherwise the reason it failed.
    std::vector<std::string> connects;
    // One entry per receive event, which for a large message may be just a part of it.
    std::vector<Bytes> received;
    // Reasons for losing a connection that had been up; a connect that fails goes into connects
    // and leaves this empty.
    std::vector<std::string> errors;
};

// The manager throws while the codec's UseWebSocket returns false. In both cases the answer comes
// before any frame has run, and no socket or changed transport is left behind.
TEST_F(WebSocketTest, AddressesThatAreNotWebSocketFailAtOnce) {
    struct Case {
        std::string uri;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{{"ftp://127.0.0.1/x", "Unsupported protocol: ftp"},
                                           {"http://127.0.0.1/", "Unsupported protocol: http"},
                                           {"not a uri", "Invalid URI"}}) {
        try {
            WebSocketManager::Connect(c.uri);
            ADD_FAILURE() << c.uri << " was accepted";
        } catch (const std::invalid_argument& e) {
            // rfind with position 0 matches only at the start, so this is a prefix check and the
            // message may go on, for instance with the address.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
        EXPECT_FALSE(WebSocketManager::mWebSocket) << c.uri;
        std::string error;
        EXPECT_FALSE(PBNetworkWrapper::UseWebSocket(c.uri, error)) << c.uri;
        // The cast gives null for any other transport, so this shows that the refused address left
        // the codec on TCP.
        EXPECT_TRUE(dynamic_cast<net::TcpTransport*>(&PBNetworkWrapper::Transport())) << c.uri;
    }
}

TEST_F(WebSocketTest, ConnectsOnceAndOnePumpDeliversEverythingQueuedInOrder) {
    WsTestServer server;
    auto peer = ConnectTo(server);
    ASSERT_TRUE(peer);
    EXPECT_EQ(connects, std::vector<std::string>{""});

    // Binary and text messages alike are queued as their bytes.
    ASSERT_TRUE(peer->Send(B("one")));
    ASSERT_TRUE(peer->Send(B("two"), /*text=*/true));
    ASSERT_TRUE(peer->Send(Bytes{0, 1, 2, 255}));
    // Waits with frames alone, so all three messages are queued while nothing has been delivered;
    // the single pump below must then account for all of them.
    ASSERT_TRUE(Frames([] { return WebSocketManager::mWebSocket->m_Messages.size() == 3; }));
    EXPECT_TRUE(received.empty());
    WebSocketManager::RunWebSocket();
    EXPECT_EQ(received, (std::vector<Bytes>{B("one"), B("two"), Bytes{0, 1, 2, 255}}));
    // The pump has emptied the queue, so both ways of reading it directly find nothing.
    EXPECT_FALSE(WebSocketManager::mWebSocket->Recv());
    EXPECT_FALSE(WebSocketManager::mWebSocket->RecvString());

    // Sent data arrives as one binary message each.
    WebSocketManager::SendData(Bytes{9, 8, 7});
    WebSocketManager::mWebSocket->SendString("text");
    // Starts as false so that the check below passes only if Read reported a binary message.
    bool binary = false;
    EXPECT_EQ(peer->Read(5000, &binary), (Bytes{9, 8, 7}));
    EXPECT_TRUE(binary);
    EXPECT_EQ(peer->Read(), B("text"));
    // Further rounds give a repeated connect event or a late error the chance to show up.
    for (int i = 0; i < 20; ++i) FrameAndPump();
    EXPECT_EQ(connects.size(), 1u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(WebSocketTest, OnlyTheSecondOfTwoConnectsReports) {
    WsTestServer server;
    WebSocketManager::Connect(Url(server));
    // The copy keeps the first socket alive after the manager lets go of it. Its state can still
    // be read below, and the second socket can't be given the same address, which would upset the
    // comparison.
    const std::shared_ptr<net::WebSocket> first = WebSocketManager::mWebSocket;
    WebSocketManager::Connect(Url(server));
    const std::shared_ptr<net::WebSocket> second = WebSocketManager::mWebSocket;
    ASSERT_NE(first, second);
    auto a = server.AcceptUpgraded();
    auto b = server.AcceptUpgraded();
    ASSERT_TRUE(a && b);
    // Both must really be connected: otherwise the first could be silent merely because it had not
    // finished yet.
    ASSERT_TRUE(Frames([&] { return first->IsConnected() && second->IsConnected(); }));
    for (int i = 0; i < 20; ++i) FrameAndPump();
    EXPECT_EQ(connects, std::vector<std::string>{""});
    EXPECT_EQ(WebSocketManager::mWebSocket, second);
}

TEST_F(WebSocketTest, RefusedConnectIsAFailedConnectAndLeavesNoSocket) {
    Log::Capture cap;
    WebSocketManager::Connect("ws://127.0.0.1:" + std::to_string(nettest::RefusingPort()) + "/");
    // The pump runs every frame, as in the game: the failure still belongs to
    // the connect, not to a lost connection.
    ASSERT_TRUE(PumpUntil([&] { return !connects.empty(); }, [] { FrameAndPump(); }, 10000));
    ASSERT_EQ(connects.size(), 1u);
    // The reason names the step that failed, here the connect; the handshake tests look for the
    // upgrade in the same way.
    EXPECT_NE(connects[0].find("connect"), std::string::npos) << connects[0];
    EXPECT_FALSE(WebSocketManager::mWebSocket);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(cap.Count("WebSocket connect fail|"), 1u);
}

TEST_F(WebSocketTest, ASubscriberThatDropsTheSocketStopsThePump) {
    WsTestServer server;
    auto peer = ConnectTo(server);
    ASSERT_TRUE(peer);
    for (const char* m : {"a", "b", "c"}) ASSERT_TRUE(peer->Send(B(m)));
    ASSERT_TRUE(Frames([] { return WebSocketManager::mWebSocket->m_Messages.size() == 3; }));
    // The address of server serves only as a key distinct from the fixture's own. This handler
    // closes the socket during the first message, while b and c are still queued, so the pump has
    // to notice that its socket is gone and stop.
    WebSocketManager::mRecvEvent.Add(&server, [](BytesRun) { WebSocketManager::Close(); });
    WebSocketManager::RunWebSocket();
    EXPECT_EQ(received, std::vector<Bytes>{B("a")});
    EXPECT_FALSE(WebSocketManager::mWebSocket);
}

TEST_F(WebSocketTest, EveryCloseAfterConnectingIsReportedOnce) {
    enum class How { NoReason, Reason, HangUp };
    for (How how : {How::NoReason, How::Reason, How::HangUp}) {
        // ConnectTo waits until connects is not empty, so an entry left from the previous round
        // would end that wait before the new connection is up.
        connects.clear();
        errors.clear();
        WsTestServer server;
        auto peer = ConnectTo(server);
        ASSERT_TRUE(peer);
        if (how == How::NoReason) {
            ASSERT_TRUE(peer->Close(""));
        } else if (how == How::Reason) {
            ASSERT_TRUE(peer->Close("match over"));
        } else {
            // Destroying the peer ends the connection without a Close call, so there is no reason
            // from the server to pass on.
            peer.reset();
        }
        ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }, [] { FrameAndPump(); }, 10000))
            << static_cast<int>(how);
        for (int i = 0; i < 10; ++i) FrameAndPump();
        ASSERT_EQ(errors.size(), 1u);
        // Even without a reason from the server the event carries some text, so a subscriber never
        // gets an empty error here.
        EXPECT_FALSE(errors[0].empty());
        if (how == How::Reason) {
            EXPECT_EQ(errors[0], "match over");
        }
        EXPECT_FALSE(WebSocketManager::mWebSocket);
    }
}

// The address's query may carry a token and the close reason is the
// server's own text: the log has none of the one and the other escaped.
TEST_F(WebSocketTest, TheLogHasNoQueryAndTheCloseReasonEscaped) {
    Log::Capture cap;
    WsTestServer server;
    WebSocketManager::Connect(Url(server) + "?token=s3cret");
    auto peer = server.AcceptUpgraded();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(Frames([&] { return !connects.empty(); }));
    EXPECT_TRUE(cap.Contains("WebSocket connected to " + Url(server)));
    // A control frame holds at most 125 bytes and the status code takes 2, leaving 123 for the
    // reason: 4 for the escape sequence and 119 for the r's.
    const std::string reason = "\x1b[2J" + std::string(119, 'r');  // a control frame's longest
    ASSERT_TRUE(peer->Close(reason));
    ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }, [] { FrameAndPump(); }, 10000));
    EXPECT_TRUE(cap.Contains("WebSocket closed|\\x1b[2J" + std::string(119, 'r')));
    // Only the log line is escaped; subscribers get the reason exactly as the server sent it.
    EXPECT_EQ(errors, std::vector<std::string>{reason});
    try {
        // The space makes the address invalid, so nothing is contacted. The exception's text has
        // to stop before the question mark, since callers may log it.
        WebSocketManager::Connect("ws://127.0.0.1:9/game?token=s3cret#x y");
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid URI: ws://127.0.0.1:9/game");
    }
    EXPECT_FALSE(cap.Contains("s3cret"));
}

TEST_F(WebSocketTest, SendAfterTheConnectionFailedReportsTheError) {
    WsTestServer server;
    auto peer = ConnectTo(server);
    ASSERT_TRUE(peer);
    ASSERT_TRUE(peer->Close("bye"));
    // Frames alone leave the failure on the socket without reporting it, so the send below is the
    // first to find it and has to raise the event and drop the socket.
    ASSERT_TRUE(Frames([] { return net::IsWebSocketError(WebSocketManager::mWebSocket->error()); }));
    WebSocketManager::SendData(B("late"));
    EXPECT_EQ(errors, std::vector<std::string>{"bye"});
    EXPECT_FALSE(WebSocketManager::mWebSocket);
    WebSocketManager::SendData(B("no socket"));  // dropped, nothing raised
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(WebSocketTest, HandshakesThatGoWrongAreFailedConnects) {
    Log::Capture cap;
    {
        // The server hangs up in the middle of the upgrade.
        WsTestServer server;
        WebSocketManager::Connect(Url(server));
        auto peer = server.Accept();
        ASSERT_TRUE(peer);
        // The connection itself was accepted, so this fails in the second step, and the reason
        // names the upgrade instead of the connect.
        ASSERT_TRUE(peer->ReadRequestThenHangUp());
        ASSERT_TRUE(PumpUntil([&] { return !connects.empty(); }, [] { FrameAndPump(); }, 10000));
        ASSERT_EQ(connects.size(), 1u);
        EXPECT_NE(connects[0].find("upgrade"), std::string::npos) << connects[0];
    }
    connects.clear();
    {
        // The server takes the connection and does not answer: the connect
        // sets no limit of its own, so a minute of frame time changes
        // nothing; when the server gives up, the connect has failed.
        WsTestServer server;
        WebSocketManager::Connect(Url(server));
        auto peer = server.Accept();
        ASSERT_TRUE(peer);
        for (int i = 0; i < 60; ++i) {
            // Sixty steps of 1.0 make up the minute of game time, pumped each time so that a
            // timeout would have been reported.
            Frame(1.0);
            WebSocketManager::RunWebSocket();
        }
        EXPECT_TRUE(connects.empty());
        EXPECT_TRUE(WebSocketManager::mWebSocket);
        ASSERT_TRUE(peer->ReadRequestThenHangUp());
        ASSERT_TRUE(PumpUntil([&] { return !connects.empty(); }, [] { FrameAndPump(); }, 10000));
        ASSERT_EQ(connects.size(), 1u);
        EXPECT_FALSE(connects[0].empty());
        EXPECT_FALSE(WebSocketManager::mWebSocket);
    }
    // The capture spans both blocks: one line for each failed connect.
    EXPECT_EQ(cap.Count("WebSocket connect fail|"), 2u);
    EXPECT_TRUE(errors.empty());
}

// What ends a connect that hangs is the client's own limit on each step:
// the upgrade that never gets an answer is an error.
TEST_F(WebSocketTest, TheClientsIoLimitEndsAnUpgradeThatHangs) {
    WsTestServer server;
    // Declared ahead of the client because its callbacks refer to them, so they are destroyed
    // after it.
    std::vector<std::string> failures;
    bool opened = false;
    net::WebSocketClient client(Url(server),
                                {.onOpen = [&] { opened = true; },
                                 .onMessage = {},
                                 .onClose = [&](const std::string& e) { failures.push_back(e); },
                                 .onError = [&](const std::string& e) { failures.push_back(e); }},
                                {.ioTimeout = std::chrono::milliseconds(200)});
    client.Connect();
    // Accepts the connection but never answers the upgrade request, which leaves the client
    // waiting until its 200 ms limit runs out.
    auto peer = server.Accept();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(Frames([&] { return !failures.empty(); }));
    EXPECT_FALSE(opened);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("upgrade"), std::string::npos) << failures[0];
}

// A message waits in the queue until the frame's pump; it says how long
// ago it came off the socket, as the TCP transport's bytes do.
TEST_F(WebSocketTest, AMessageHandedOnLateSaysHowLongAgoItArrived) {
    WsTestServer server;
    auto peer = ConnectTo(server);
    ASSERT_TRUE(peer);
    nettest::FakeClock clock;
    // A negative start value makes the check fail if the handler never runs.
    double lateness = -1.0;
    WebSocketManager::mRecvEvent.Add(&lateness, [&](BytesRun) { lateness = WebSocketManager::DeliveryLateness(); });
    ASSERT_TRUE(peer->Send(B("echo")));
    // The message has to be in the queue before the clock moves. It arrives at time t, the clock
    // advances to t + 250 ms, and the pump hands it on with a lateness of 0.25 seconds.
    ASSERT_TRUE(Frames([] { return WebSocketManager::mWebSocket->m_Messages.size() == 1; }));
    clock.Advance(std::chrono::milliseconds(250));
    WebSocketManager::RunWebSocket();
    EXPECT_DOUBLE_EQ(lateness, 0.25);
    EXPECT_EQ(WebSocketManager::DeliveryLateness(), 0.0);  // only inside the receive event
    // The handler refers to a local variable, so it is removed before that goes out of scope.
    WebSocketManager::mRecvEvent.Remove(&lateness);
}

TEST_F(WebSocketTest, AMessageOverTheReceiveQueueClosesWithOneLogLine) {
    Log::Capture cap;
    WsTestServer server;
    auto peer = ConnectTo(server);
    ASSERT_TRUE(peer);
    const size_t max = net::WebSocket::kMaxMessageSize;
    // The first message is exactly at the limit and must be accepted; the next is one byte longer
    // and must end the connection.
    ASSERT_TRUE(peer->Send(Bytes(max, 7)));
    peer->Send(Bytes(max + 1, 7));  // the client may hang up before it is all written
    // The message that came first is still delivered, a frame's share at a
    // time, and only then the close.
    size_t bytes = 0;
    // The condition does the pumping itself, once after each frame, so that the bytes delivered by
    // every single pump can be measured.
    ASSERT_TRUE(Frames([&] {
        const size_t before = bytes;
        WebSocketManager::RunWebSocket();
        for (const Bytes& run : received) bytes += run.size();
        // Cleared after counting, so that the next round adds only new runs to the total.
        received.clear();
        EXPECT_LE(bytes - before, static_cast<size_t>(net::NetworkManager::kMaxPumpBytes));
        // Until the error arrives the total may be anything up to the limit; once it has arrived
        // the total must be complete. An error that overtook queued data would fail here.
        EXPECT_TRUE(errors.empty() ? bytes <= max : bytes == max) << bytes;
        return !errors.empty();
    }));
    EXPECT_EQ(bytes, max);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(cap.Count("WebSocket message over 614399 bytes"), 1u);
    EXPECT_FALSE(WebSocketManager::mWebSocket);
}

// The codec over WebSocket: the same frames, events and entry points as TCP.
TEST_F(WebSocketTest, TheCodecSpeaksItsFramesOverWebSocket) {
    WsTestServer server;
    std::string error;
    ASSERT_TRUE(PBNetworkWrapper::UseWebSocket(Url(server), error)) << error;
    int up = 0, down = 0, closed = 0;
    std::vector<int> cmds;
    PBNetworkWrapper::mConnectEvent.Add(this, [&](bool ok) { (ok ? up : down)++; });
    PBNetworkWrapper::mCloseEvent.Add(this, [&] { closed++; });
    PBNetworkWrapper::mRecvEvent.Add(this, [&](const PBNetworkWrapper::MessagePtr& m) { cmds.push_back(m->icmd()); });

    // The address comes from UseWebSocket; the host and port given here are not used over
    // WebSocket, so a name that can't resolve does no harm.
    PBNetworkWrapper::Connect("ignored.invalid", 1);
    EXPECT_FALSE(PBNetworkWrapper::IsConnected());
    auto peer = server.AcceptUpgraded();
    ASSERT_TRUE(peer);
    // RunNetwork pumps whichever transport the codec uses and takes the place of RunWebSocket in
    // the codec tests.
    ASSERT_TRUE(PumpUntil([&] { return up == 1; }, [] { Frame(); PBNetworkWrapper::RunNetwork(); }, 10000));
    EXPECT_TRUE(PBNetworkWrapper::IsConnected());

    GSProto::CSMessage ping;
    ping.set_icmd(GSProto::CMD_PING);
    ASSERT_TRUE(PBNetworkWrapper::SendData(ping));
    const std::optional<Bytes> frame = peer->Read();
    ASSERT_TRUE(frame);
    ASSERT_GE(frame->size(), 2u);
    // The first two bytes are the frame's length, high byte first, counting themselves: a ping of
    // 3 payload bytes is sent as 00 05 and those 3 bytes.
    EXPECT_EQ(((*frame)[0] << 8) | (*frame)[1], static_cast<int>(frame->size()));

    // Two frames cut across three messages come out as two messages, in order.
    auto encode = [](int cmd) {
        GSProto::SCMessage m;
        m.set_icmd(cmd);
        const std::string body = m.SerializeAsString();
        Bytes f(body.size() + 2);
        f[0] = static_cast<uint8_t>(f.size() >> 8);
        f[1] = static_cast<uint8_t>(f.size() & 0xFF);
        std::copy(body.begin(), body.end(), f.begin() + 2);
        return f;
    };
    Bytes stream = encode(GSProto::CMD_PING);
    const Bytes second = encode(GSProto::CMD_MOVE);
    stream.insert(stream.end(), second.begin(), second.end());
    // Each frame is 5 bytes, so the 10 are sent as 1, 8 and 1. The first cut splits the header of
    // the first frame and the second cut splits the payload of the second, so message boundaries
    // can't be standing in for frame boundaries.
    ASSERT_TRUE(peer->Send(Bytes(stream.begin(), stream.begin() + 1)));
    ASSERT_TRUE(peer->Send(Bytes(stream.begin() + 1, stream.end() - 1)));
    ASSERT_TRUE(peer->Send(Bytes(stream.end() - 1, stream.end())));
    ASSERT_TRUE(PumpUntil([&] { return cmds.size() == 2; }, [] { Frame(); PBNetworkWrapper::RunNetwork(); }, 10000));
    EXPECT_EQ(cmds, (std::vector<int>{GSProto::CMD_PING, GSProto::CMD_MOVE}));

    ASSERT_TRUE(peer->Close());
    ASSERT_TRUE(PumpUntil([&] { return closed == 1; }, [] { Frame(); PBNetworkWrapper::RunNetwork(); }, 10000));
    // Losing a connection that was up is a close and must not also count as a failed connect.
    EXPECT_EQ(down, 0);
    EXPECT_FALSE(PBNetworkWrapper::IsConnected());
}

// A frame stream out of step gives the WebSocket up as over TCP: the close
// event once, and the socket closed rather than read on.
TEST_F(WebSocketTest, AnImpossibleFrameLengthClosesTheWebSocket) {
    WsTestServer server;
    std::string error;
    ASSERT_TRUE(PBNetworkWrapper::UseWebSocket(Url(server), error)) << error;
    int up = 0, closed = 0;
    PBNetworkWrapper::mConnectEvent.Add(this, [&](bool ok) { up += ok; });
    PBNetworkWrapper::mCloseEvent.Add(this, [&] { closed++; });
    PBNetworkWrapper::Connect("", 0);
    auto peer = server.AcceptUpgraded();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(PumpUntil([&] { return up == 1; }, [] { Frame(); PBNetworkWrapper::RunNetwork(); }, 10000));
    Log::Capture cap;
    // The length 00 01 is impossible, as the header alone takes 2 bytes. What follows looks like
    // the start of a 5-byte frame, but with the stream out of step it must not be read.
    ASSERT_TRUE(peer->Send(Bytes{0x00, 0x01, 0x00, 0x05, 0x08}));
    ASSERT_TRUE(PumpUntil([&] { return closed == 1; }, [] { Frame(); PBNetworkWrapper::RunNetwork(); }, 10000));
    EXPECT_FALSE(WebSocketManager::mWebSocket);
    EXPECT_FALSE(PBNetworkWrapper::IsConnected());
    EXPECT_FALSE(peer->Read(5000));  // the server sees the connection end
    // Keeps pumping after the close, so that a second close event or log line would be counted
    // below.
    for (int i = 0; i < 10; ++i) {
        Frame();
        PBNetworkWrapper::RunNetwork();
    }
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(cap.Count("Close fail|frame stream out of step"), 1u);
}

// wss:// trusts the system's store plus the CA file, and checks the name.
TEST_F(WebSocketTest, WssVerifiesTheCertificateAndTheHostName) {
    // The certificate is self-signed and so acts as its own CA: writing it to the CA file is
    // enough to trust it. It names localhost and nothing else.
    const testsupport::TestCertificate cert = testsupport::MakeSelfSignedCertificate("localhost", "DNS:localhost");
    const testsupport::TempDir dir("tb-ws-test");  // of this run's own: other build trees share the temp folder
    const std::string caFile = (dir.Path() / "ca.pem").string();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before SetCaFile is given its path.
    std::ofstream(caFile) << cert.certPem;
    struct Case {
        bool trustCa;
        std::string host;
        bool connects;
    };
    for (const Case& c : std::vector<Case>{{true, "localhost", true}, {false, "localhost", false}, {true, "127.0.0.1", false}}) {
        connects.clear();
        std::string error;
        if (c.trustCa) ASSERT_TRUE(net::WebSocketClient::SetCaFile(caFile, error)) << error;
        else net::WebSocketClient::ClearCaFile();
        WsTestServer server(&cert);
        WebSocketManager::Connect(Url(server, c.host, "wss"));
        auto peer = server.Accept();
        ASSERT_TRUE(peer);
        // The server has to play its half of the handshake even where it is meant to fail, so the
        // result is kept and compared instead of asserted.
        const bool upgraded = peer->Upgrade();
        ASSERT_TRUE(PumpUntil([&] { return !connects.empty(); }, [] { FrameAndPump(); }, 10000)) << c.host;
        EXPECT_EQ(upgraded, c.connects) << c.host;
        // An empty reason means success, so emptiness must equal the expected outcome.
        EXPECT_EQ(connects[0].empty(), c.connects) << c.host << ": " << connects[0];
        if (c.connects) {
            ASSERT_TRUE(peer->Send(B("secret")));
            ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }, [] { FrameAndPump(); }, 10000));
            EXPECT_EQ(received.back(), B("secret"));
        } else {
            EXPECT_NE(connects[0].find("certificate verify failed"), std::string::npos) << connects[0];
        }
        // Drops this round's socket while its server still exists, before the next round starts a
        // new pair.
        WebSocketManager::Close();
    }
    std::string error;
    // A file that can't be read is refused when it is set, with its path in the error, and not
    // left to surface at the next connect.
    EXPECT_FALSE(net::WebSocketClient::SetCaFile("/nonexistent/ca.pem", error));
    EXPECT_NE(error.find("/nonexistent/ca.pem"), std::string::npos);
}

}  // namespace

}  // namespace nettest
