// The server's WebSocket door: the same lobby as TCP behind it, frames in
// binary messages whatever their boundaries, and the same rules for bad or
// idle clients.

#include "test_support.h"

#include "engine/core/log.h"
#include "server/game_server.h"

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <thread>

namespace servertest {

using namespace server;

namespace {

using namespace std::chrono_literals;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

// Runs a GameServer on a thread of its own for as long as the object lives, so that a test can
// block on its clients while the server works.
class RunningServer {
public:
    explicit RunningServer(ServerOptions options) : mServer(Prepare(options), SmallArena()) {
        std::string error;
        // Start comes before the thread, so a failure throws here with no thread left to join.
        if (!mServer.Start(error)) throw std::runtime_error(error);
        mThread = std::thread([this] { mServer.Run(); });
    }
    ~RunningServer() {
        // Stop has to come first, since join waits for Run to return; a thread still joinable when
        // destroyed would end the program.
        mServer.Stop();
        mThread.join();
    }
    GameServer& Get() { return mServer; }

private:
    // Changes the constructor's own copy of the options inside the initialiser list, because
    // mServer needs them finished when it is built.
    static ServerOptions& Prepare(ServerOptions& o) {
        o.mHost = "127.0.0.1";
        // Port 0 lets the system pick a free port; tests read the real ones from Port() and
        // WsPort().
        o.mPort = 0;
        o.mWsPort = 0;
        o.mSeed = 3;
        return o;
    }
    GameServer mServer;
    std::thread mThread;
};

// A blocking WebSocket client; every call has a deadline.
class WsClient {
public:
    // Waits for the upgrade unless told not to (a server at its connection
    // limit leaves it waiting; see WaitUpgraded).
    explicit WsClient(uint16_t port, bool waitForUpgrade = true) : mWs(mIo), mReader(kMaxPayloadBytes) {
        beast::get_lowest_layer(mWs).connect(
            boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
        mWs.binary(true);
        mWs.async_handshake("127.0.0.1", "/game", [this](beast::error_code ec) {
            mUpgraded = !ec;
            mHandshakeDone = true;
        });
        if (waitForUpgrade && !WaitUpgraded(3s)) throw std::runtime_error("no upgrade");
    }
    // Whether the upgrade is through, waiting up to `timeout` for it; the
    // handshake goes on after a wait that ran out.
    bool WaitUpgraded(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        mIo.restart();
        while (!mHandshakeDone && std::chrono::steady_clock::now() < end) mIo.run_one_for(20ms);
        return mUpgraded;
    }
    void SendBytes(const std::string& bytes) { mWs.write(boost::asio::buffer(bytes)); }
    void SendBytes(const std::string& bytes, beast::error_code& ec) { mWs.write(boost::asio::buffer(bytes), ec); }
    // Ends whatever blocks on the socket, from any thread.
    void Abort() { ::shutdown(beast::get_lowest_layer(mWs).socket().native_handle(), SHUT_RDWR); }
    void Send(GSProto::CSMessage& m) { SendBytes(*EncodeClientFrame(m)); }
    std::optional<GSProto::SCMessage> WaitForCmd(int cmd, std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            std::span<const uint8_t> payload;
            while (mReader.Next(payload) == FrameReader::Result::Frame) {
                GSProto::SCMessage m;
                if (m.ParseFromArray(payload.data(), static_cast<int>(payload.size())) && m.icmd() == cmd) return m;
            }
            if (!ReadMessage(end)) return std::nullopt;
        }
    }
    // True when the server closes within the timeout; its close reason is kept.
    bool WaitClosed(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (ReadMessage(end)) {
        }
        return mError == websocket::error::closed || mError == boost::asio::error::eof;
    }
    std::string CloseReason() const { return std::string(mWs.reason().reason.data(), mWs.reason().reason.size()); }

private:
    // Reads one whole message into the frame reader. False means a timeout, a close or another
    // error, with mError telling which.
    bool ReadMessage(std::chrono::steady_clock::time_point end) {
        beast::flat_buffer buffer;
        bool done = false;
        mWs.async_read(buffer, [&](beast::error_code ec, size_t) {
            mError = ec;
            done = true;
        });
        // One message can take several socket reads, so handlers run one by one until the read is
        // done, in slices of at most 20 ms to keep checking the deadline.
        mIo.restart();
        while (!done && std::chrono::steady_clock::now() < end) mIo.run_one_for(20ms);
        // The pending handler writes to the local flag and buffer, so it is cancelled and given
        // time to run before they go.
        if (!done) {
            beast::get_lowest_layer(mWs).cancel();
            mIo.restart();
            mIo.run_for(100ms);
            return false;
        }
        if (mError) return false;
        const auto data = buffer.cdata();
        mReader.Append(std::span<const uint8_t>(static_cast<const uint8_t*>(data.data()), data.size()));
        return true;
    }

    boost::asio::io_context mIo;
    websocket::stream<beast::tcp_stream> mWs;
    FrameReader mReader;
    beast::error_code mError;
    bool mHandshakeDone = false;
    bool mUpgraded = false;
};

std::optional<GSProto::SCMessage> JoinOver(TestClient& client, const std::string& name) {
    GSProto::CSMessage join = Join(name);
    if (!client.Send(join)) return std::nullopt;
    return client.WaitForCmd(GSProto::CMD_FAST_JOINGAME, 3s);
}

TEST(WsListener, WebSocketAndTcpPlayersShareTheMatch) {
    RunningServer server({.mBots = 0});
    ASSERT_GT(server.Get().WsPort(), 0);
    EXPECT_FALSE(server.Get().WsSecure());
    WsClient ws(server.Get().WsPort());
    // A join cut across two messages is still one frame.
    GSProto::CSMessage join = Join("web");
    const std::string frame = *EncodeClientFrame(join);
    ws.SendBytes(frame.substr(0, 3));
    // The cut falls after the two length bytes and one byte of payload.
    ws.SendBytes(frame.substr(3));
    ASSERT_TRUE(ws.WaitForCmd(GSProto::CMD_FAST_JOINGAME, 3s));

    TestClient tcp(server.Get().Port());
    GSProto::CSMessage tcpJoin = Join("tcp");
    ASSERT_TRUE(tcp.Send(tcpJoin));
    auto reply = tcp.WaitForCmd(GSProto::CMD_FAST_JOINGAME, 3s);
    ASSERT_TRUE(reply);
    // The web player's join was answered before this client connected, and there are no bots, so
    // exactly one other is listed.
    ASSERT_EQ(reply->scfastjoingame().otherplayerlist_size(), 1);
    EXPECT_EQ(reply->scfastjoingame().otherplayerlist(0).strnickname(), "web");

    GSProto::CSMessage ping = Bodiless(GSProto::CMD_PING);
    ws.Send(ping);
    EXPECT_TRUE(ws.WaitForCmd(GSProto::CMD_PING, 3s));
}

TEST(WsListener, BadAndIdleClientsAreClosed) {
    engine::Log::Capture capture(engine::LogLevel::Warning);
    RunningServer server({.mBots = 0, .mJoinTimeoutSeconds = 0.3, .mFrameTimeoutSeconds = 0.3});
    WsClient malformed(server.Get().WsPort()), silent(server.Get().WsPort()), joined(server.Get().WsPort());
    GSProto::CSMessage join = Join("stays");
    joined.Send(join);
    ASSERT_TRUE(joined.WaitForCmd(GSProto::CMD_FAST_JOINGAME, 3s));
    // The explicit 2 is needed: the text begins with a zero byte, where a plain C string would
    // end.
    malformed.SendBytes(std::string("\x00\x01", 2));  // a length below 2
    EXPECT_TRUE(malformed.WaitClosed(3s));
    EXPECT_EQ(malformed.CloseReason(), "malformed frame length");
    EXPECT_TRUE(silent.WaitClosed(5s));
    EXPECT_EQ(silent.CloseReason(), "no join in time");
    GSProto::CSMessage ping = Bodiless(GSProto::CMD_PING);
    joined.Send(ping);
    // The other two clients are closed by now; the reply shows that the joined one was left
    // connected.
    EXPECT_TRUE(joined.WaitForCmd(GSProto::CMD_PING, 3s));
}

// One limit for both doors: a WebSocket client waits while TCP clients
// fill it, and the other way round, each let in when a client of the other
// kind leaves.
TEST(WsListener, TheConnectionLimitCountsBothKindsOfClient) {
    engine::Log::Capture quiet(engine::LogLevel::Warning);
    RunningServer server({.mBots = 0, .mMaxConnections = 2});
    auto tcp = std::make_unique<TestClient>(server.Get().Port());
    ASSERT_TRUE(JoinOver(*tcp, "tcp"));
    auto ws = std::make_unique<WsClient>(server.Get().WsPort());
    GSProto::CSMessage join = Join("web");
    ws->Send(join);
    ASSERT_TRUE(ws->WaitForCmd(GSProto::CMD_FAST_JOINGAME, 3s));

    WsClient waitingWs(server.Get().WsPort(), /*waitForUpgrade=*/false);
    EXPECT_FALSE(waitingWs.WaitUpgraded(300ms)) << "a third connection past the limit of two";
    tcp.reset();
    EXPECT_TRUE(waitingWs.WaitUpgraded(3s));

    TestClient waitingTcp(server.Get().Port());
    GSProto::CSMessage tcpJoin = Join("late");
    ASSERT_TRUE(waitingTcp.Send(tcpJoin));
    EXPECT_FALSE(waitingTcp.WaitForCmd(GSProto::CMD_FAST_JOINGAME, 300ms));
    ws.reset();
    EXPECT_TRUE(waitingTcp.WaitForCmd(GSProto::CMD_FAST_JOINGAME, 3s));
    EXPECT_TRUE(quiet.Contains("2 connections: not accepting until one closes"));
}

// A client dropped for abuse that goes on sending is not read again: its
// socket closes at once instead of after the closing handshake's time-out,
// and nothing it sent after the drop reaches the lobby or the log.
TEST(WsListener, AClientDroppedForAbuseIsClosedAtOnce) {
    engine::Log::Capture capture(engine::LogLevel::Warning);
    RunningServer server({.mBots = 0});
    WsClient abuser(server.Get().WsPort());
    std::string junk;
    for (int i = 0; i < 2000; ++i) junk += FrameBytesOf("\xff");  // no message decodes from this
    std::atomic<bool> refused{false};
    std::thread writer([&] {
        beast::error_code ec;
        while (!ec) abuser.SendBytes(junk, ec);
        refused = true;
    });
    const auto start = std::chrono::steady_clock::now();
    while (!refused && std::chrono::steady_clock::now() - start < 5s) std::this_thread::sleep_for(20ms);
    const bool closedInTime = refused;
    abuser.Abort();
    writer.join();
    // The closing handshake would have read on for its 10 s.
    EXPECT_TRUE(closedInTime) << "the server still reads a client it dropped";
    EXPECT_EQ(capture.Count("too many bad frames"), 1u);
    EXPECT_EQ(capture.Count("undecodable payload"), static_cast<size_t>(kMaxBadFrames));
}

}  // namespace
}  // namespace servertest
