// Whole matches over WebSocket: the headless client with --server ws://... or
// wss://... against the development server's WebSocket listener and its bots.
// A wss:// client that does not trust the server's certificate is refused and
// sees the connect tip.

#include <fmt/format.h>

#include <set>

#include "e2e_support.h"
#include "tests/support/test_certificate.h"

namespace integration {
namespace {

using namespace std::chrono_literals;

class WebSocketE2E : public E2ETest {
protected:
    static constexpr double kMatch = 8.0;
    static constexpr double kRun = kMatch + 4.0;

    // Join, tanks, bullets, ping and the result, all read from one trace.
    void ExpectWholeMatch(const std::string& name) {
        const std::vector<Json> trace = Trace(name);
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
            if (!result && !l["hud"]["result"].is_null()) result = &l;
        }
        EXPECT_GT(battleLines, 100u) << name << " never joined";
        EXPECT_EQ(tanks.size(), 3u) << name;  // the player and two bots
        EXPECT_GT(bulletLines, 0u) << name << ": no bullet ever flew";
        EXPECT_TRUE(pinged) << name;
        ASSERT_NE(result, nullptr) << name << ": no result panel";
        EXPECT_GT((*result)["time"].get<double>(), kMatch - 1.0);
        EXPECT_EQ(CountOf(Log(name), "Connect fail"), 0u);
    }

    std::vector<std::string> MatchArgs() const {
        return {"--bots", "3", "--seed", "5", "--match-seconds", fmt::format("{}", kMatch), "--bots-hunt-humans",
                "--bot-skill", "hard", "--spawn-protection", "0", "--ws-port", "0"};
    }
};

TEST_F(WebSocketE2E, AWholeMatchOverWs) {
    ASSERT_GT(StartServer(MatchArgs()), 0);
    const int ws = ServerWebSocketPort("ws");
    ASSERT_GT(ws, 0) << ServerLog();
    StartClient("client", fmt::format("ws://127.0.0.1:{}/game", ws), kRun, kJoin, 5, {});
    WaitClients(std::chrono::milliseconds(static_cast<int>(kRun * 1000)) + 30s);
    StopServer();

    ExpectWholeMatch("client");
    EXPECT_EQ(CountOf(Log("client"), "WebSocket connected to ws://127.0.0.1"), 1u);
    EXPECT_EQ(CountOf(ServerLog(), "connected over ws"), 1u);
}

TEST_F(WebSocketE2E, AWholeMatchOverWssWithTheCaFileAndARefusalWithout) {
    const testsupport::TestCertificate cert =
        testsupport::MakeSelfSignedCertificate("localhost", "DNS:localhost,IP:127.0.0.1");
    std::ofstream(Path("cert.pem")) << cert.certPem;
    std::ofstream(Path("key.pem")) << cert.keyPem;
    std::vector<std::string> args = MatchArgs();
    args.insert(args.end(), {"--tls-cert", Path("cert.pem"), "--tls-key", Path("key.pem")});
    ASSERT_GT(StartServer(args), 0);
    const int wss = ServerWebSocketPort("wss");
    ASSERT_GT(wss, 0) << ServerLog();
    const std::string url = fmt::format("wss://localhost:{}/game", wss);
    StartClient("trusting", url, kRun, kJoin, 5, {"--ca-file", Path("cert.pem")});
    StartClient("stranger", url, 3.0, kJoin, 5, {});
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
    EXPECT_GE(CountOf(Log("stranger"), "certificate verify failed"), 1u);
}

}  // namespace
}  // namespace integration
