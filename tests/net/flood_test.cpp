// A server that floods the client, over either transport: a flood of frames
// the client cannot use is held back (what waits for the codec never passes
// its cap, each frame hands on a bounded share, and everything still comes
// through in order), and a flood of frames it cannot read ends the
// connection with a bounded log.

#include <gtest/gtest.h>

#include <atomic>
#include <span>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "framework/deferred_runner.h"
#include "loopback_server.h"
#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"
#include "net/websocket_manager.h"
#include "ws_test_server.h"

namespace nettest {

using engine::Log;
using net::NetworkManager;
using net::PBNetworkWrapper;
using net::WebSocketManager;

namespace {

using Bytes = std::vector<uint8_t>;

// A command no client knows: it decodes, and nothing handles it.
constexpr int kUnknownCommand = 54321;

Bytes FrameOf(int cmd) {
    GSProto::SCMessage m;
    m.set_icmd(cmd);
    const std::string body = m.SerializeAsString();
    Bytes frame(body.size() + 2);
    frame[1] = static_cast<uint8_t>(frame.size());
    std::copy(body.begin(), body.end(), frame.begin() + 2);
    return frame;
}

// As many whole frames of `cmd` as fit in `bytes`.
Bytes FramesOf(int cmd, size_t bytes) {
    const Bytes frame = FrameOf(cmd);
    Bytes out;
    while (out.size() + frame.size() <= bytes) out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

// Empty frames (a length of 2 and no payload, which lacks iCmd): 64 KB.
const Bytes kJunk = [] {
    Bytes out;
    for (int i = 0; i < 32768; ++i) out.insert(out.end(), {0x00, 0x02});
    return out;
}();

class Flood : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        PBNetworkWrapper::Init();
        PBNetworkWrapper::mConnectEvent.Add(this, [this](bool ok) { up += ok ? 1 : 0; });
        PBNetworkWrapper::mCloseEvent.Add(this, [this] { ++closed; });
        PBNetworkWrapper::mRecvEvent.Add(this, [this](const PBNetworkWrapper::MessagePtr& m) {
            if (m->icmd() == kUnknownCommand) ++unknown;
        });
    }
    // The client goes first: a flood still writing then fails at once.
    void TearDown() override {
        stop = true;
        Clean();
        if (flood.joinable()) flood.join();
    }
    static void Clean() {
        WebSocketManager::Reset();
        PBNetworkWrapper::Reset();
        NetworkManager::Reset();
        framework::DeferredRunner::Reset();
        engine::Engine::Reset();
    }

    // One client frame: posted work, routines, then the network pump.
    static void ClientFrame() {
        engine::Engine::Step(0.001);
        PBNetworkWrapper::RunNetwork();
    }
    static bool Frames(const std::function<bool()>& done, int timeoutMs = 60000) {
        return PumpUntil(done, ClientFrame, timeoutMs);
    }

    // The codec over WebSocket, connected to wsPeer.
    bool ConnectWebSocket() {
        std::string error;
        const std::string url = "ws://127.0.0.1:" + std::to_string(wsServer.Port()) + "/game";
        EXPECT_TRUE(PBNetworkWrapper::UseWebSocket(url, error)) << error;
        PBNetworkWrapper::Connect("", 0);
        wsPeer = wsServer.AcceptUpgraded();
        return wsPeer && Frames([&] { return up.load() == 1; });
    }

    // The codec over TCP, connected to tcpPeer.
    bool ConnectTcp() {
        PBNetworkWrapper::Connect("127.0.0.1", tcpServer.Port());
        tcpPeer = tcpServer.Accept();
        return tcpPeer.Valid() && Frames([&] { return up.load() == 1; });
    }

    // Sends `send` again and again on its own thread until told to stop or
    // a send fails (the client hung up).
    void StartFlood(std::function<bool()> send) {
        flood = std::thread([this, send = std::move(send)] {
            while (!stop && send()) ++sent;
            flooding = false;
        });
    }

    // The flood ends in one lost connection, the rest of it unread.
    void ExpectGivenUp(const Log::Capture& cap) {
        ASSERT_TRUE(Frames([&] { return closed.load() == 1; }));
        for (int i = 0; i < 20; ++i) ClientFrame();
        EXPECT_EQ(closed.load(), 1);
        EXPECT_FALSE(PBNetworkWrapper::IsConnected());
        EXPECT_LE(cap.Count("Deserialize fail---"), static_cast<size_t>(PBNetworkWrapper::kMaxBadFrames));
        EXPECT_EQ(cap.Count("Close fail|too many bad frames"), 1u);
    }

    // The peers outlive the flood thread: TearDown joins it.
    WsTestServer wsServer;
    std::unique_ptr<WsTestPeer> wsPeer;
    LoopbackServer tcpServer;
    Peer tcpPeer;
    std::atomic<int> up{0}, closed{0};
    size_t unknown = 0;
    std::thread flood;
    std::atomic<bool> stop{false}, flooding{true};
    std::atomic<int> sent{0};
};

// Messages of the largest size full of frames nobody handles, as fast as
// the server can write them: the client reads no further while what it
// holds is at the window's cap, hands the codec at most a frame's share per
// pump, and every frame is decoded, none lost, the connection still up.
TEST_F(Flood, AWebSocketFloodIsHeldBackAndAllOfItArrives) {
    ASSERT_TRUE(ConnectWebSocket());
    const Bytes message = FramesOf(kUnknownCommand, 600000);
    const size_t frame = FrameOf(kUnknownCommand).size();
    size_t handed = 0;
    WebSocketManager::mRecvEvent.Add(&handed, [&](std::span<const uint8_t> run) { handed += run.size(); });
    const net::ReceiveWindow* window = WebSocketManager::mWebSocket->m_Socket->Window();
    ASSERT_NE(window, nullptr);
    StartFlood([this, message] { return wsPeer->Send(message, false, 60000); });

    bool paused = false;
    ASSERT_TRUE(Frames([&] {
        const size_t before = handed;
        ClientFrame();
        EXPECT_LE(handed - before, static_cast<size_t>(NetworkManager::kMaxPumpBytes));
        EXPECT_EQ(unknown, handed / frame);
        paused = paused || window->Paused();
        return handed >= 4 * message.size();
    })) << handed;
    EXPECT_TRUE(paused);
    EXPECT_LE(window->Peak(), window->Cap());
    EXPECT_GE(window->Peak(), message.size());
    EXPECT_EQ(closed.load(), 0);
    EXPECT_TRUE(PBNetworkWrapper::IsConnected());

    // The server's last message still arrives whole once it stops.
    stop = true;
    ASSERT_TRUE(Frames([&] { return !flooding && handed == static_cast<size_t>(sent.load()) * message.size(); }));
    EXPECT_EQ(unknown, handed / frame);
    EXPECT_LE(window->Peak(), window->Cap());
    WebSocketManager::mRecvEvent.Remove(&handed);
}

// Empty frames and nothing else, over either transport: a lost connection
// after a bounded number of "Deserialize fail" lines.
TEST_F(Flood, JunkFramesOverTcpEndTheConnectionWithABoundedLog) {
    Log::Capture cap;
    ASSERT_TRUE(ConnectTcp());
    StartFlood([this] { return tcpPeer.Send(kJunk); });
    ExpectGivenUp(cap);
    EXPECT_TRUE(tcpPeer.SeesClose(60000));
}

TEST_F(Flood, JunkFramesOverWebSocketEndTheConnectionWithABoundedLog) {
    Log::Capture cap;
    ASSERT_TRUE(ConnectWebSocket());
    StartFlood([this] { return wsPeer->Send(kJunk, false, 60000); });
    ExpectGivenUp(cap);
    EXPECT_FALSE(WebSocketManager::mWebSocket);
}

}  // namespace

}  // namespace nettest
