// The headless client against the development server, both as processes
// over loopback: join, heartbeat, persisted settings, a stopped server and
// no server at all.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "process.h"
#include "tests/support/temp_dir.h"

namespace integrationtest {
namespace {

using namespace std::chrono_literals;

// Runs the server and the client as child processes and judges them by the files they leave: logs,
// a trace of JSON lines and the settings. A test starts the server to learn its port, writes the
// script, starts the client and waits for it to end before reading the results. Tests that disturb
// the server midway poll the same files while the client still runs. The fixture owns the
// directory and both processes and kills what is left at the end.
struct Line {
    nlohmann::json j;
};

// File names are fixed within one temporary directory per test. The settings file therefore
// survives from one client run to the next in the same test, which is how a second run finds the
// stored user id.
class ClientE2E : public ::testing::Test {
protected:
    void TearDown() override {
        // Printed here because the temporary directory goes away with the fixture.
        if (HasFailure()) {
            std::cerr << "--- client log\n" << ReadFile(Path("client.log")) << "--- server log\n"
                      << ReadFile(Path("server.out")) << "\n";
        }
        // A failed ASSERT leaves a test early, so either process may still be running at this
        // point.
        mClient.Kill();
        mServer.Kill();
    }

    std::string Path(const std::string& name) const { return (mDir.Path() / name).string(); }

    // Starts the server on `port` (0: one the OS picks) and returns the port.
    int StartServer(Process& server, int port, const std::string& out) {
        EXPECT_TRUE(server.Start({TB_SERVER_EXE, "--port", std::to_string(port), "--bots", "2", "--seed", "7",
                                  "--log-level", "debug"},
                                 Path(out)));
        std::smatch m;
        // The match holds iterators into this string, so it lives outside the lambda: m[1] is read
        // after the wait has ended.
        std::string text;
        const bool up = WaitFor(
            [&] {
                text = ReadFile(Path(out));
                return std::regex_search(text, m, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"));
            },
            10s);
        EXPECT_TRUE(up) << text;
        // 0 stands for a server that did not come up; the tests assert a port above 0 before going
        // on.
        return up ? std::stoi(m[1]) : 0;
    }

    void WriteScript(const std::string& text) {
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before a client starts.
        std::ofstream(Path("script.txt")) << text;
    }

    // The client ends by itself after the given seconds. With steps of 0.02 s and a trace line
    // every 5 frames, trace lines are 0.1 s apart, which sets the time tolerances in the tests.
    void StartClient(int port, double seconds) {
        ASSERT_TRUE(mClient.Start({TB_CLIENT_EXE, "--headless", "--server", "127.0.0.1:" + std::to_string(port),
                                   "--settings", Path("settings.json"), "--fixed-dt", "0.02", "--seconds",
                                   std::to_string(seconds), "--script", Path("script.txt"), "--trace",
                                   Path("trace.jsonl"), "--trace-every", "5", "--log-file", Path("client.log"),
                                   "--log-level", "debug"},
                                  Path("client.out")));
    }

    // A timeout gives no status and is told apart from a bad exit code. The ASSERT leaves only
    // this helper, not the test that called it.
    void WaitClient(std::chrono::milliseconds timeout = 40s) {
        const auto status = mClient.Wait(timeout);
        ASSERT_TRUE(status) << "the client did not end";
        EXPECT_EQ(*status, 0) << ReadFile(Path("client.out"));
    }

    // Parsing does not throw. While the client is still writing, the last line may be cut short;
    // it then becomes a discarded value, so callers that read during a run check is_object()
    // first.
    std::vector<nlohmann::json> Trace() const {
        std::vector<nlohmann::json> lines;
        std::ifstream in(Path("trace.jsonl"));
        for (std::string l; std::getline(in, l);) {
            if (!l.empty()) lines.push_back(nlohmann::json::parse(l, nullptr, false));
        }
        return lines;
    }

    bool Joined() const {
        for (const auto& l : Trace()) {
            if (l.is_object() && l["login_state"] == 10 && l["connected"] == true) return true;
        }
        return false;
    }

    // Text that does not parse gives a discarded value, which the join test catches with
    // is_object().
    nlohmann::json Settings() const {
        return nlohmann::json::parse(ReadFile(Path("settings.json")), nullptr, false);
    }

    // Times of the lines "ping sent at T" of the client's log.
    std::vector<double> PingTimes() const {
        std::vector<double> times;
        const std::string log = ReadFile(Path("client.log"));
        // The iterator keeps a pointer to the regex and positions in the log text, so both must be
        // named variables that outlive the loop.
        const std::regex re("ping sent at ([0-9.]+)");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), re); it != std::sregex_iterator(); ++it) {
            times.push_back(std::stod((*it)[1]));
        }
        return times;
    }

    // Moves on by one character after a hit, so overlapping hits count: "aa" is found twice in
    // "aaa".
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    static constexpr const char* kJoinScript =
        "at 0.2 type NickNameInput Rookie\n"
        "at 0.4 click JoinButton\n";

    // Declared before the processes, so it is destroyed after them: members go in reverse order.
    testsupport::TempDir mDir{"tb-e2e"};
    Process mServer;
    Process mClient;
};

TEST_F(ClientE2E, JoinsPingsEveryTwoSecondsAndRejoinsWithTheIssuedUserId) {
    const int port = StartServer(mServer, 0, "server.out");
    ASSERT_GT(port, 0);
    WriteScript(kJoinScript);
    // Long enough for three pings and no more: joined at about 0.5 s, they fall near 0.5, 2.5 and
    // 4.5, and the next would come at 6.5.
    StartClient(port, 5.6);
    WaitClient();

    const auto trace = Trace();
    double joinedAt = -1;
    bool pinged = false;
    for (const auto& l : trace) {
        if (joinedAt < 0 && l["login_state"] == 10) {
            joinedAt = l["time"];
        }
        // The 0.2 s of grace covers the scene load, as the login state may change before the
        // battle scenes are listed.
        if (l["login_state"] == 10 && l["time"].get<double>() > joinedAt + 0.2) {
            EXPECT_EQ(l["scenes"], nlohmann::json::array({"UIBattle", "SceneTemplate"}));
            EXPECT_TRUE(l["connected"]);
        }
        if (!l["ping_ms"].is_null()) {
            pinged = true;
            EXPECT_GE(l["ping_ms"].get<double>(), 0.0);
            EXPECT_LT(l["ping_ms"].get<double>(), 1000.0);
        }
    }
    ASSERT_GT(joinedAt, 0) << "never joined";
    EXPECT_TRUE(pinged) << "no echo delay in the trace";

    // The first ping at once, then one every 2 s.
    const auto pings = PingTimes();
    ASSERT_GE(pings.size(), 3u);
    // Only an upper bound: the join is seen at the next trace line, so joinedAt may be later than
    // the ping itself and the difference negative.
    EXPECT_LE(pings[0] - joinedAt, 0.1);
    // 0.03 lets a ping slip by one frame of 0.02 s but not by two.
    for (size_t i = 1; i < pings.size(); ++i) EXPECT_NEAR(pings[i] - pings[i - 1], 2.0, 0.03);

    const auto settings = Settings();
    ASSERT_TRUE(settings.is_object());
    EXPECT_EQ(settings["NickName"], "Rookie");
    ASSERT_TRUE(settings["UserUUID"].is_string());
    // Copied out now, because Settings() reads the file anew after the second run.
    const std::string uuid = settings["UserUUID"];
    EXPECT_FALSE(uuid.empty());
    EXPECT_NE(ReadFile(Path("client.log")).find("join as Rookie (new player)"), std::string::npos);

    // A second run sends that id; the server hands out a fresh one to
    // anyone who does not, so an unchanged id shows it was sent.
    StartClient(port, 2.0);
    WaitClient();
    EXPECT_NE(ReadFile(Path("client.log")).find("join as Rookie (stored user id)"), std::string::npos);
    EXPECT_EQ(Settings()["UserUUID"], uuid);
}

TEST_F(ClientE2E, StoppedServerCountsMissedTicks) {
    const int port = StartServer(mServer, 0, "server.out");
    ASSERT_GT(port, 0);
    WriteScript(kJoinScript);
    StartClient(port, 8.0);
    ASSERT_TRUE(WaitFor([&] { return Joined() && !PingTimes().empty(); }, 20s));
    // The first echo is back before the server stops.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(Path("client.log")).find("ping echo after") != std::string::npos; }, 20s));
    // SIGSTOP freezes the server but leaves its socket open, so the client meets silence rather
    // than a closed connection and has to count misses.
    mServer.Signal(SIGSTOP);
    WaitClient();
    // Resumed only once the client has ended, so no late echo can interfere with the count.
    mServer.Signal(SIGCONT);

    const std::string log = ReadFile(Path("client.log"));
    const size_t missed1 = log.find("no heartbeat echo: 1 missed");
    const size_t missed2 = log.find("no heartbeat echo: 2 missed");
    ASSERT_NE(missed1, std::string::npos);
    ASSERT_NE(missed2, std::string::npos);
    EXPECT_LT(missed1, missed2);
    // The heartbeat stops at the second miss: no ping after it.
    EXPECT_EQ(log.find("ping sent", missed2), std::string::npos);
    EXPECT_EQ(Count(log, "no heartbeat echo"), 2u);
}

// From the frame the transport reports the connection lost, the ping label
// says the link is down (a grey "--") rather than keep its last delay.
TEST_F(ClientE2E, KilledServerShowsTheLinkDown) {
    const int port = StartServer(mServer, 0, "server.out");
    ASSERT_GT(port, 0);
    WriteScript(kJoinScript);
    StartClient(port, 7.0);
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& l : Trace()) {
            if (l.is_object() && l["hud"].is_object() && l["hud"]["ping"].is_object()) return true;
        }
        return false;
    }, 20s));
    // Unlike a stopped process, a killed one has its socket closed by the system, so the client's
    // transport learns of the loss.
    mServer.Kill();
    WaitClient();

    bool sawDelay = false, sawDown = false;
    int downLines = 0;
    for (const auto& l : Trace()) {
        if (!l.is_object() || !l["hud"].is_object() || !l["hud"]["ping"].is_object()) continue;
        const auto& ping = l["hud"]["ping"];
        // Connected lines are checked only before the loss; a later one would be passed over.
        if (l["connected"] == true) {
            // Until the loss: a delay in milliseconds.
            if (!sawDown) {
                EXPECT_NE(ping["text"], "--") << l.dump();
                sawDelay = true;
            }
            continue;
        }
        // The loss may land between the frame's update and its trace line:
        // the first line after it may still show the delay.
        if (!sawDown) {
            sawDown = true;
            continue;
        }
        ++downLines;
        EXPECT_EQ(ping["text"], "--") << l.dump();
        EXPECT_EQ(ping["color"], "grey") << l.dump();
    }
    // More than five lines, 0.1 s apart, show that the label stays down for over half a second.
    EXPECT_GT(downLines, 5);
    EXPECT_TRUE(sawDelay);
    EXPECT_TRUE(sawDown);
}

// Binding to port 0 makes the system pick a free port, and getsockname reads back which one.
// Closing the socket leaves that port without a listener, so a connect to it fails.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);  // nobody listens there now
    return ntohs(addr.sin_port);
}

TEST_F(ClientE2E, JoinWithNoServerShowsTheTipAndCanBeClickedAgain) {
    WriteScript(
        "at 0.2 click JoinButton\n"
        "at 1.0 click TipsCloseButton\n"
        "at 1.5 click JoinButton\n");
    StartClient(FreePort(), 2.5);
    WaitClient();

    const std::string tip = "Please check your network connection.";
    bool shownFirst = false, closed = false, shownAgain = false;
    for (const auto& l : Trace()) {
        const double t = l["time"];
        const bool shown = l["tips"] == tip;
        if (t < 1.0 && shown) shownFirst = true;
        // The window starts 0.1 s after the close click and ends at the second join click, so its
        // trace lines fall between the two tips. The flag proves that at least one line was
        // checked.
        if (t > 1.1 && t < 1.5) {
            EXPECT_TRUE(l["tips"].is_null()) << l.dump();
            closed = true;
        }
        if (t > 1.6 && shown) shownAgain = true;
        EXPECT_EQ(l["connected"], false);
    }
    EXPECT_TRUE(shownFirst);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(shownAgain);
    // Two clicks, two failures: a silent retry would raise the count, and an ignored second click
    // would leave it at one.
    EXPECT_EQ(Count(ReadFile(Path("client.log")), "Connect fail"), 2u);
}

}  // namespace
}  // namespace integrationtest
