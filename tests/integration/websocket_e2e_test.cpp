// Whole matches over WebSocket: the headless client with --server ws://... or
// wss://... against the development server's WebSocket listener and its bots.
// A wss:// client that does not trust the server's certificate is refused and
// sees the connect tip; a lost WebSocket connection rejoins as over TCP.

#include <fmt/format.h>

#include <set>

#include "e2e_support.h"
#include "support/tcp_proxy.h"
#include "support/test_certificate.h"

namespace integrationtest {
namespace {

using namespace std::chrono_literals;

// Runs the scripted client over the server's WebSocket listener and judges the run from traces and
// logs. The tests keep one order: start the server, ask for the port it got, start the clients,
// wait for them, stop the server, then read. Two of them hand a full match to the shared trace
// check, while the third cuts the link through a proxy and compares the tank before and after.
class WebSocketE2E : public E2ETest {
protected:
    static constexpr double kMatch = 8.0;
    // Four seconds beyond the match leave room for the join before it and the result panel after
    // it.
    static constexpr double kRun = kMatch + 4.0;

    // Join, tanks, bullets, ping and the result, all read from one trace.
    void ExpectWholeMatch(const std::string& name) {
        const std::vector<Json> trace = Trace(name);
        // A set of handles, so a tank seen in hundreds of lines, or revived under its handle,
        // counts once.
        std::set<int> tanks;
        size_t battleLines = 0, bulletLines = 0;
        bool pinged = false;
        const Json* result = nullptr;
        for (const Json& l : trace) {
            if (!InBattle(l)) continue;
            ++battleLines;
            EXPECT_EQ(l["connected"], true) << l["time"];
            for (const Json& t : l["tanks"]) tanks.insert(t["handle"].get<int>());
            if (!l["bullets"].empty()) ++bulletLines;
            if (l["ping_ms"].is_number()) pinged = true;
            // Only the first line with a result is kept, so its time is when the panel appeared.
            // The pointer stays valid because the trace is not changed.
            if (!result && !l["hud"]["result"].is_null()) result = &l;
        }
        EXPECT_GT(battleLines, 100u) << name << " never joined";
        EXPECT_EQ(tanks.size(), 3u) << name;  // the player and two bots
        EXPECT_GT(bulletLines, 0u) << name << ": no bullet ever flew";
        EXPECT_TRUE(pinged) << name;
        // A failure here ends only this helper; the calling test goes on with its own checks.
        ASSERT_NE(result, nullptr) << name << ": no result panel";
        EXPECT_GT((*result)["time"].get<double>(), kMatch - 1.0);
        EXPECT_EQ(CountOf(Log(name), "Connect fail"), 0u);
    }

    std::vector<std::string> MatchArgs() const {
        // The three bots asked for here and the three tanks expected in the trace check belong
        // together: change both or neither.
        return {"--bots", "3", "--seed", "5", "--match-seconds", fmt::format("{}", kMatch), "--bots-hunt-humans",
                "--bot-skill", "hard", "--spawn-protection", "0", "--ws-port", "0"};
    }
};

TEST_F(WebSocketE2E, AWholeMatchOverWs) {
    ASSERT_GT(StartServer(MatchArgs()), 0);
    const int ws = ServerWebSocketPort("ws");
    ASSERT_GT(ws, 0) << ServerLog();
    StartClient("client", 0, kRun, kJoin, 5, {"--server", fmt::format("ws://127.0.0.1:{}/game", ws)});
    // Twelve seconds of play plus 30 of slack, 42 in all, before the wait gives up.
    WaitClients(std::chrono::milliseconds(static_cast<int>(kRun * 1000)) + 30s);
    StopServer();

    ExpectWholeMatch("client");
    EXPECT_EQ(CountOf(Log("client"), "WebSocket connected to ws://127.0.0.1"), 1u);
    EXPECT_EQ(CountOf(ServerLog(), "connected over ws"), 1u);
}

TEST_F(WebSocketE2E, AWholeMatchOverWssWithTheCaFileAndARefusalWithout) {
    // The certificate names the host used in the URL, so the second client is refused for lack of
    // trust, not for a wrong name.
    const testsupport::TestCertificate cert =
        testsupport::MakeSelfSignedCertificate("localhost", "DNS:localhost,IP:127.0.0.1");
    // Each temporary stream closes at the end of its statement, so both files are complete before
    // the server starts and reads them.
    std::ofstream(Path("cert.pem")) << cert.certPem;
    std::ofstream(Path("key.pem")) << cert.keyPem;
    std::vector<std::string> args = MatchArgs();
    args.insert(args.end(), {"--tls-cert", Path("cert.pem"), "--tls-key", Path("key.pem")});
    ASSERT_GT(StartServer(args), 0);
    const int wss = ServerWebSocketPort("wss");
    ASSERT_GT(wss, 0) << ServerLog();
    const std::string url = fmt::format("wss://localhost:{}/game", wss);
    StartClient("trusting", 0, kRun, kJoin, 5, {"--server", url}, {"--ca-file", Path("cert.pem")});
    // Runs beside the trusting client on the same server, differing in the missing CA file and a
    // shorter run.
    StartClient("stranger", 0, 3.0, kJoin, 5, {"--server", url});
    WaitClients(std::chrono::milliseconds(static_cast<int>(kRun * 1000)) + 30s);
    StopServer();

    ExpectWholeMatch("trusting");

    bool tip = false;
    for (const Json& l : Trace("stranger")) {
        EXPECT_FALSE(InBattle(l)) << l.dump();
        EXPECT_EQ(l["connected"], false);
        if (l["tips"] == "Please check your network connection.") tip = true;
    }
    EXPECT_TRUE(tip) << Log("stranger");
    // The tip also appears for other connect failures; this log line ties it to the certificate
    // check.
    EXPECT_GE(CountOf(Log("stranger"), "certificate verify failed"), 1u);
}

// A proxy between client and server drops the WebSocket's TCP connection
// mid-match: the client reconnects over ws:// and is back on its own tank.
TEST_F(WebSocketE2E, ALostConnectionRejoinsTheSameMatch) {
    ASSERT_GT(StartServer({"--bots", "1", "--seed", "5", "--ws-port", "0"}), 0);
    const int ws = ServerWebSocketPort("ws");
    ASSERT_GT(ws, 0) << ServerLog();
    // The proxy needs the listener's port first, and the client is given the proxy's port, so its
    // traffic can be cut.
    testsupport::TcpProxy proxy(static_cast<uint16_t>(ws));
    StartClient("client", 0, 8.0, kJoin, 1, {"--server", fmt::format("ws://127.0.0.1:{}/game", proxy.Port())});
    // The first ping goes out on entering the battle and the next a heartbeat later, so the cut
    // falls inside a running match.
    ASSERT_TRUE(WaitFor([&] { return CountOf(Log("client"), "ping sent at") >= 2; }, 30s));
    proxy.CloseConnections();
    WaitClients(40s);
    StopServer();

    const std::vector<Json> trace = Trace("client");
    size_t drop = 0;
    for (size_t i = 1; i < trace.size() && drop == 0; ++i) {
        if (InBattle(trace[i - 1]) && !InBattle(trace[i])) drop = i;
    }
    ASSERT_GT(drop, 0u) << "the connection never dropped";
    const Json* before = LocalTankIn(trace[drop - 1]);
    ASSERT_NE(before, nullptr);
    size_t back = drop;
    while (back < trace.size() && !(InBattle(trace[back]) && LocalTankIn(trace[back]))) ++back;
    ASSERT_LT(back, trace.size()) << "never back in the battle";
    // Trace time from the first line out of the battle to the first with a local tank again. The
    // first retry has no back-off, so a second is enough.
    EXPECT_LT(trace[back]["time"].get<double>() - trace[drop]["time"].get<double>(), 1.0);
    EXPECT_EQ((*LocalTankIn(trace[back]))["handle"], (*before)["handle"]);
    EXPECT_TRUE(InBattle(trace.back()));
    EXPECT_EQ(CountOf(ServerLog(), "Rookie is back on tank"), 1u);
    // The first join and the repeated one; a third would mean that the link dropped again.
    EXPECT_EQ(CountOf(Log("client"), "join as Rookie"), 2u);
    EXPECT_EQ(CountOf(Log("client"), "WebSocket connected to"), 2u);
    EXPECT_EQ(proxy.Accepted(), 2);
}

}  // namespace
}  // namespace integrationtest
