// A lost connection end to end: the headless client and the development
// server as processes, with a proxy between them that closes or stalls the
// connection; a server that restarts; and the router path, where the client
// asks a router for the game servers and joins the one that answers.

#include <fmt/format.h>

#include "e2e_support.h"
#include "support/tcp_proxy.h"

namespace integrationtest {
namespace {

using namespace std::chrono_literals;

class ReconnectE2E : public E2ETest {
protected:
    // A server on `host`:`port` (0: any), output in `out`; returns its port.
    int StartAt(Process& server, const std::string& host, int port, const std::string& out,
                const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{TB_SERVER_EXE,  "--host", host,     "--port", std::to_string(port),
                                      "--log-level", "debug", "--bots", "1",      "--seed",
                                      "5"};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_TRUE(server.Start(args, Path(out)));
        std::smatch m;
        std::string text;
        const std::regex listening("listening on " + std::regex_replace(host, std::regex("\\."), "\\.") + ":([0-9]+)");
        const bool up = WaitFor(
            [&] {
                text = ReadFile(Path(out));
                return std::regex_search(text, m, listening);
            },
            10s);
        EXPECT_TRUE(up) << text;
        return up ? std::stoi(m[1]) : 0;
    }

    // Waits until the client's log shows `n` heartbeat pings sent.
    bool WaitPings(const std::string& name, size_t n) {
        return WaitFor([&] { return CountOf(Log(name), "ping sent at") >= n; }, 30s);
    }

    // Times of the client's "ping echo after D s at T" lines.
    std::vector<double> EchoTimes(const std::string& name) const {
        std::vector<double> times;
        const std::string log = Log(name);
        const std::regex re("ping echo after [0-9.]+ s at ([0-9.]+)");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), re); it != std::sregex_iterator(); ++it) {
            times.push_back(std::stod((*it)[1]));
        }
        return times;
    }

    static bool ReLoginShown(const Json& l) {
        return l.contains("hud") && l["hud"].is_object() && l["hud"].value("relogin", false);
    }

    // The finger on the left stick stays down for the whole run.
    static constexpr const char* kJoinAndDrive =
        "at 0.2 type NickNameInput Rookie\n"
        "at 0.4 click JoinButton\n"
        "at 1.5 stick left 0 60\n";
};

// The proxy closes the connection while the player drives; the server stays
// up. The client is back in its match at once with its tank, its score and
// its name, the held stick drives on, and the server never sees a move (or
// a revive request) of the new connection before its join.
TEST_F(ReconnectE2E, AClosedConnectionRejoinsTheSameMatchAndDrivesOn) {
    const int port = StartServer({"--bots", "1", "--seed", "5"});
    ASSERT_GT(port, 0);
    testsupport::TcpProxy proxy(static_cast<uint16_t>(port));
    StartClient("client", proxy.Port(), 11.0, kJoinAndDrive, 1);
    ASSERT_TRUE(WaitPings("client", 2));  // in the battle and driving for a while
    std::this_thread::sleep_for(500ms);
    proxy.CloseConnections();
    WaitClients(40s);
    StopServer();

    const std::vector<Json> trace = Trace("client");
    size_t drop = 0;
    for (size_t i = 1; i < trace.size(); ++i) {
        if (InBattle(trace[i - 1]) && !InBattle(trace[i])) {
            drop = i;
            break;
        }
    }
    ASSERT_GT(drop, 0u) << "the connection never dropped";
    const Json* before = LocalTankIn(trace[drop - 1]);
    ASSERT_NE(before, nullptr);
    size_t back = drop;
    while (back < trace.size() && !(InBattle(trace[back]) && LocalTankIn(trace[back]))) ++back;
    ASSERT_LT(back, trace.size()) << "never back in the battle";
    const double tDrop = trace[drop]["time"], tBack = trace[back]["time"];
    EXPECT_LT(tBack - tDrop, 1.0);

    const Json* after = LocalTankIn(trace[back]);
    EXPECT_EQ((*after)["handle"], (*before)["handle"]);
    EXPECT_EQ((*after)["name"], "Rookie");
    EXPECT_EQ((*after)["kills"], (*before)["kills"]);
    EXPECT_EQ((*after)["deaths"], (*before)["deaths"]);
    // Where the server has the tank: moves in flight at the drop may be lost.
    EXPECT_LT(Flat(ToVec3((*after)["pos"]), ToVec3((*before)["pos"])), 1.5);

    // The held stick drives on, and the server acknowledges the moves.
    const Json& last = trace.back();
    ASSERT_TRUE(InBattle(last));
    const Json* end = LocalTankIn(last);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ((*end)["handle"], (*before)["handle"]);
    EXPECT_GT(Flat(ToVec3((*end)["pos"]), ToVec3((*after)["pos"])), 2.0);
    EXPECT_LT((*end)["move_queue"].get<int>(), 60);

    for (const Json& l : trace) EXPECT_FALSE(ReLoginShown(l)) << "a quick reconnect opened the re-login panel";
    const std::string server = ServerLog();
    EXPECT_EQ(server.find("before join"), std::string::npos);
    EXPECT_EQ(CountOf(server, "Rookie is back on tank"), 1u);
    EXPECT_EQ(CountOf(Log("client"), "join as Rookie"), 2u);
    EXPECT_EQ(proxy.Accepted(), 2);
}

// A server that restarts knows nothing of the player: the repeated join
// starts a new match under the same name, with a clean score.
TEST_F(ReconnectE2E, AfterAServerRestartTheRepeatedJoinStartsANewMatch) {
    const int port = StartServer({"--bots", "1", "--seed", "5"});
    ASSERT_GT(port, 0);
    StartClient("client", port, 9.0, kJoinAndDrive, 5);
    ASSERT_TRUE(WaitPings("client", 2));
    mServer.Signal(SIGKILL);
    mServer.Wait(5s);
    Process second;
    ASSERT_EQ(StartAt(second, "127.0.0.1", port, "server2.out"), port);
    WaitClients(40s);
    second.Signal(SIGTERM);
    second.Wait(10s);

    const std::string server2 = ReadFile(Path("server2.out"));
    EXPECT_NE(server2.find("Rookie joined as tank"), std::string::npos) << server2;
    EXPECT_EQ(server2.find("before join"), std::string::npos);
    const std::vector<Json> trace = Trace("client");
    ASSERT_FALSE(trace.empty());
    const Json& last = trace.back();
    ASSERT_TRUE(InBattle(last));
    EXPECT_EQ(last["connected"], true);
    const Json* tank = LocalTankIn(last);
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ((*tank)["name"], "Rookie");
    EXPECT_EQ((*tank)["kills"], 0);
    EXPECT_EQ((*tank)["deaths"], 0);
}

// A link that stops forwarding without closing: no reconnect happens, and
// the re-login panel opens two missed heartbeat ticks after the last echo.
TEST_F(ReconnectE2E, ADeadLinkOpensTheReLoginPanelFourToSixSecondsAfterTheLastEcho) {
    const int port = StartServer({"--bots", "1", "--seed", "5"});
    ASSERT_GT(port, 0);
    testsupport::TcpProxy proxy(static_cast<uint16_t>(port));
    StartClient("client", proxy.Port(), 12.0, kJoin, 1);
    ASSERT_TRUE(WaitPings("client", 2));
    proxy.SetStalled(true);
    WaitClients(40s);
    StopServer();

    const std::vector<double> echoes = EchoTimes("client");
    ASSERT_FALSE(echoes.empty());
    double opened = -1;
    for (const Json& l : Trace("client")) {
        if (ReLoginShown(l)) {
            opened = l["time"];
            break;
        }
    }
    ASSERT_GT(opened, 0) << "the re-login panel never opened";
    EXPECT_GE(opened - echoes.back(), 4.0 - 0.05);
    EXPECT_LE(opened - echoes.back(), 6.0 + 0.05);
    EXPECT_EQ(Log("client").find("connection lost"), std::string::npos);
}

// The router lists an address where nothing listens and one where the game
// server does, both on the router's port; the client joins the live one.
TEST_F(ReconnectE2E, TheRouterPathJoinsTheListedServerThatAnswers) {
    Process game;
    const int port = StartAt(game, "127.0.0.3", 0, "game.out");
    ASSERT_GT(port, 0);
    ASSERT_EQ(StartAt(mServer, "127.0.0.1", port, "server.out", {"--server-list", "127.0.0.2,127.0.0.3"}), port);
    StartClient("client", port, 5.0, kJoin, 5, {"--router", fmt::format("127.0.0.1:{}", port)});
    WaitClients(40s);
    StopServer();
    game.Signal(SIGTERM);
    ASSERT_TRUE(game.Wait(10s));

    EXPECT_NE(ReadFile(Path("game.out")).find("Rookie joined as tank"), std::string::npos);
    EXPECT_EQ(ServerLog().find("joined as tank"), std::string::npos);  // the router hosts no match
    const std::string log = Log("client");
    EXPECT_NE(log.find("asking for the game servers"), std::string::npos);
    const std::vector<Json> trace = Trace("client");
    ASSERT_FALSE(trace.empty());
    const Json& last = trace.back();
    EXPECT_TRUE(InBattle(last));
    EXPECT_EQ(last["connected"], true);
}

// A router that names no game server is the one to join.
TEST_F(ReconnectE2E, ARouterWithNoServersToNameIsJoinedItself) {
    const int port = StartAt(mServer, "127.0.0.1", 0, "server.out", {"--server-list", ""});
    ASSERT_GT(port, 0);
    StartClient("client", port, 5.0, kJoin, 5, {"--router", fmt::format("127.0.0.1:{}", port)});
    WaitClients(40s);
    StopServer();

    EXPECT_NE(ServerLog().find("Rookie joined as tank"), std::string::npos);
    EXPECT_NE(Log("client").find("the router named no game server"), std::string::npos);
    const std::vector<Json> trace = Trace("client");
    ASSERT_FALSE(trace.empty());
    for (const Json& l : trace) EXPECT_TRUE(l["tips"].is_null()) << l["time"];
    EXPECT_TRUE(InBattle(trace.back()));
}

// A router whose servers all refuse: the tip, and join can be pressed again.
TEST_F(ReconnectE2E, ARouterWithNoLiveServerShowsTheTip) {
    const int port = StartAt(mServer, "127.0.0.1", 0, "server.out", {"--server-list", "127.0.0.2"});
    ASSERT_GT(port, 0);
    StartClient("client", port, 3.0, kJoin, 5, {"--router", fmt::format("127.0.0.1:{}", port)});
    WaitClients(40s);
    StopServer();

    bool tip = false;
    for (const Json& l : Trace("client")) {
        if (l["tips"] == "Please check your network connection.") tip = true;
    }
    EXPECT_TRUE(tip);
    EXPECT_EQ(ServerLog().find("joined as tank"), std::string::npos);
}

}  // namespace
}  // namespace integrationtest
