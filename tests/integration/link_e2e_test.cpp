// The link as a player meets it, end to end: the HUD's link indicator over
// TCP and WebSocket when the server dies, the local tank while the link is
// down, a join the server refuses, and two clients on one settings file.

#include <fmt/format.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "e2e_support.h"
#include "gsproto.pb.h"

namespace integrationtest {
namespace {

using namespace std::chrono_literals;

// A game server's stand-in that refuses the first join it is sent (a reply
// with iResult 1, the connection left open) and passes every later
// connection on to the real server: a server that turns a player away
// once.
class RefuseFirstJoin {
public:
    explicit RefuseFirstJoin(int serverPort) : mServerPort(serverPort) {
        mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(0);
        ::bind(mListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(mListen, 8);
        socklen_t len = sizeof a;
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&a), &len);
        mPort = ntohs(a.sin_port);
        mThread = std::thread([this] { Run(); });
    }
    ~RefuseFirstJoin() {
        mStop = true;
        mThread.join();
        for (int fd : mOpen) ::close(fd);
        ::close(mListen);
    }
    int Port() const { return mPort; }
    int Refused() const { return mRefused.load(); }

private:
    static sockaddr_in Loopback(int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    static std::vector<uint8_t> Refusal() {
        GSProto::SCMessage m;
        m.set_icmd(GSProto::CMD_FAST_JOINGAME);
        m.mutable_scfastjoingame()->set_iresult(1);
        const std::string body = m.SerializeAsString();
        std::vector<uint8_t> frame{static_cast<uint8_t>((body.size() + 2) >> 8),
                                   static_cast<uint8_t>((body.size() + 2) & 0xFF)};
        frame.insert(frame.end(), body.begin(), body.end());
        return frame;
    }

    // One loop over every socket: the listener, the refused connection (read
    // until its join is in) and the pairs being relayed.
    void Run() {
        std::vector<uint8_t> pending;  // bytes of the first connection so far
        int first = -1;
        std::vector<std::pair<int, int>> relays;
        while (!mStop) {
            std::vector<pollfd> fds{{mListen, POLLIN, 0}};
            if (first >= 0) fds.push_back({first, POLLIN, 0});
            for (const auto& [a, b] : relays) {
                fds.push_back({a, POLLIN, 0});
                fds.push_back({b, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
            size_t at = 1;
            uint8_t buf[16384];
            if (first >= 0) {
                if (fds[at].revents & (POLLIN | POLLHUP)) {
                    const ssize_t n = ::read(first, buf, sizeof buf);
                    if (n <= 0) {
                        ::close(first);
                        first = -1;
                    } else {
                        pending.insert(pending.end(), buf, buf + n);
                        ReplyToJoin(first, pending);
                    }
                }
                ++at;
            }
            for (size_t i = 0; at + 1 < fds.size(); ++i, at += 2) {
                auto [a, b] = relays[i];
                for (const auto& [from, to, slot] : {std::tuple{a, b, at}, std::tuple{b, a, at + 1}}) {
                    if (!(fds[slot].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    const ssize_t n = ::read(from, buf, sizeof buf);
                    if (n <= 0 || ::send(to, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) {
                        ::close(a);
                        ::close(b);
                        relays[i] = {-1, -1};
                        break;
                    }
                }
            }
            std::erase(relays, std::pair{-1, -1});
            // New connections last: the sockets polled above are the ones in fds.
            if (fds[0].revents & POLLIN) {
                const int c = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0 && first < 0 && mRefused == 0) {
                    first = c;
                } else if (c >= 0) {
                    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    sockaddr_in a = Loopback(mServerPort);
                    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                        relays.emplace_back(c, s);
                    } else {
                        ::close(c);
                        ::close(s);
                    }
                }
            }
        }
        if (first >= 0) mOpen.push_back(first);
        for (const auto& [a, b] : relays) {
            ::close(a);
            ::close(b);
        }
    }

    // Answers a join once its frame is whole; the connection stays open.
    void ReplyToJoin(int fd, std::vector<uint8_t>& pending) {
        while (pending.size() >= 2) {
            const size_t len = (size_t{pending[0]} << 8) | pending[1];
            if (len < 2 || pending.size() < len) return;
            GSProto::CSMessage m;
            const bool join = m.ParseFromArray(pending.data() + 2, static_cast<int>(len - 2)) &&
                              m.icmd() == GSProto::CMD_FAST_JOINGAME;
            pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(len));
            if (!join || mRefused > 0) continue;
            const std::vector<uint8_t> reply = Refusal();
            if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size())) ++mRefused;
        }
    }

    int mServerPort;
    int mListen = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mRefused{0};
    std::vector<int> mOpen;
    std::thread mThread;
};

class LinkE2E : public E2ETest {
protected:
    // A server on 127.0.0.1:`port` (0: any), output in `out`; its port.
    int StartServerAt(Process& server, int port, const std::string& out) {
        EXPECT_TRUE(server.Start({TB_SERVER_EXE, "--port", std::to_string(port), "--log-level", "debug", "--bots",
                                  "1", "--seed", "5"},
                                 Path(out)));
        std::smatch m;
        std::string text;
        const bool up = WaitFor(
            [&] {
                text = ReadFile(Path(out));
                return std::regex_search(text, m, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"));
            },
            10s);
        EXPECT_TRUE(up) << text;
        return up ? std::stoi(m[1]) : 0;
    }

    bool WaitPings(const std::string& name, size_t n) {
        return WaitFor([&] { return CountOf(Log(name), "ping sent at") >= n; }, 30s);
    }

    // The first line, from `from` on, whose connection is down after it was
    // up in the battle; the trace's size when there is none.
    static size_t FirstDown(const std::vector<Json>& trace, size_t from = 0) {
        bool up = false;
        for (size_t i = from; i < trace.size(); ++i) {
            if (InBattle(trace[i]) && trace[i]["connected"] == true) up = true;
            else if (up && trace[i]["connected"] == false) return i;
        }
        return trace.size();
    }

    static std::string PingText(const Json& line) {
        if (!line.contains("hud") || !line["hud"].is_object() || !line["hud"]["ping"].is_object()) return {};
        return line["hud"]["ping"].value("text", "");
    }
};

// The server dies under a TCP client and a ws:// client in one match: both
// see the link down at once, and both HUDs show the grey "--" from then on,
// where before the WebSocket client's label kept its last figure.
TEST_F(LinkE2E, AKilledServerShowsTheLinkDownOnTheHudOverWsAsOverTcp) {
    const int port = StartServer({"--bots", "1", "--seed", "5", "--ws-port", "0"});
    ASSERT_GT(port, 0);
    const int ws = ServerWebSocketPort("ws");
    ASSERT_GT(ws, 0) << ServerLog();
    StartClient("tcp", port, 9.0, kJoin, 1);
    StartClient("ws", 0, 9.0, kJoin, 1, {"--server", fmt::format("ws://127.0.0.1:{}/game", ws)});
    ASSERT_TRUE(WaitPings("tcp", 3));
    ASSERT_TRUE(WaitPings("ws", 3));
    mServer.Signal(SIGKILL);
    mServer.Wait(5s);
    WaitClients(40s);

    for (const std::string name : {"tcp", "ws"}) {
        SCOPED_TRACE(name);
        const std::vector<Json> trace = Trace(name);
        const size_t drop = FirstDown(trace);
        ASSERT_LT(drop, trace.size()) << "the link never went down";
        const std::string before = PingText(trace[drop - 1]);
        EXPECT_TRUE(std::regex_match(before, std::regex("[0-9]+ms"))) << before;
        size_t shown = drop;
        while (shown < trace.size() && PingText(trace[shown]) != "--") ++shown;
        ASSERT_LT(shown, trace.size()) << "the HUD never showed the link down";
        EXPECT_LE(shown - drop, 2u);  // the frame it is seen, or the next
        EXPECT_EQ(trace[shown]["hud"]["ping"]["color"], "grey");
        for (size_t i = shown; i < trace.size(); ++i) EXPECT_EQ(PingText(trace[i]), "--") << trace[i]["time"];
    }
}

// A key held down while the server dies: the tank stays where it was until
// the match is joined again (the server restarted), then the key drives on.
TEST_F(LinkE2E, TheTankHoldsStillFromTheKillUntilTheMatchIsJoinedAgain) {
    const int port = StartServerAt(mServer, 0, "server.out");
    ASSERT_GT(port, 0);
    StartClient("client", port, 15.0, std::string(kJoin) + "at 1.5 key down W\n", 1);
    ASSERT_TRUE(WaitPings("client", 2));
    mServer.Signal(SIGKILL);
    mServer.Wait(5s);
    std::this_thread::sleep_for(2s);
    Process second;
    ASSERT_EQ(StartServerAt(second, port, "server2.out"), port);
    WaitClients(40s);
    second.Signal(SIGTERM);
    second.Wait(10s);

    const std::vector<Json> trace = Trace("client");
    const size_t drop = FirstDown(trace);
    ASSERT_LT(drop, trace.size()) << "the link never went down";
    const Json* atDrop = LocalTankIn(trace[drop]);
    ASSERT_NE(atDrop, nullptr);
    size_t back = drop;
    while (back < trace.size() && trace[back]["connected"] == false) {
        const Json* tank = LocalTankIn(trace[back]);
        ASSERT_NE(tank, nullptr) << trace[back]["time"];
        // The frame that saw the link go may still have made its step.
        EXPECT_LT(Flat(ToVec3((*tank)["pos"]), ToVec3((*atDrop)["pos"])), 0.25) << trace[back]["time"];
        EXPECT_LE((*tank)["move_queue"].get<int>(), (*atDrop)["move_queue"].get<int>() + 1) << trace[back]["time"];
        ++back;
    }
    ASSERT_LT(back, trace.size()) << "the link never came back";
    EXPECT_GE(back - drop, 5u) << "the link was hardly down";
    // Joined again: a new match, a new tank, and the key still held drives it.
    size_t joined = back;
    while (joined < trace.size() && !(InBattle(trace[joined]) && LocalTankIn(trace[joined]))) ++joined;
    ASSERT_LT(joined, trace.size()) << "never back in a battle";
    const Json* last = LocalTankIn(trace.back());
    ASSERT_NE(last, nullptr);
    EXPECT_GT(Flat(ToVec3((*last)["pos"]), ToVec3((*LocalTankIn(trace[joined]))["pos"])), 1.0);
    EXPECT_NE(ReadFile(Path("server2.out")).find("Rookie joined as tank"), std::string::npos);
}

// A join the server refuses leaves the login screen as it was: no tip, also
// long past the join's time-out, and the join button works again.
TEST_F(LinkE2E, ARefusedJoinShowsNothingAndASecondJoinWorks) {
    const int port = StartServerAt(mServer, 0, "server.out");
    ASSERT_GT(port, 0);
    RefuseFirstJoin refuser(port);
    StartClient("client", refuser.Port(), 17.0, std::string(kJoin) + "at 13.5 click JoinButton\n", 5);
    WaitClients(40s);
    StopServer();

    EXPECT_EQ(refuser.Refused(), 1);
    const std::vector<Json> trace = Trace("client");
    ASSERT_FALSE(trace.empty());
    bool joined = false;
    for (const Json& l : trace) {
        const double t = l["time"];
        EXPECT_TRUE(l["tips"].is_null()) << t << ": " << l["tips"];
        if (t >= 0.5 && t < 13.5) {
            EXPECT_NE(l["login_state"], 10) << t;
            EXPECT_EQ(l["scenes"], Json::array({"UILogin"})) << t;
        }
        if (InBattle(l)) joined = true;
    }
    EXPECT_TRUE(joined) << "the second join did not get into the battle";
    EXPECT_EQ(CountOf(Log("client"), "join refused (result 1)"), 1u);
    EXPECT_EQ(CountOf(ServerLog(), "Rookie joined as tank"), 1u);
}

// Two clients on one settings file: the second keeps its settings in
// memory, so it is a player of its own, and the first's file stays as the
// first client wrote it.
TEST_F(LinkE2E, TwoClientsOnOneSettingsFileJoinAsDifferentPlayers) {
    const int port = StartServerAt(mServer, 0, "server.out");
    ASSERT_GT(port, 0);
    const std::vector<std::string> shared{"--settings", Path("shared.json")};
    StartClient("first", port, 8.0, kJoin, 25, {}, shared);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(Path("shared.json")).find("UserUUID") != std::string::npos; }, 30s));
    const std::string written = ReadFile(Path("shared.json"));
    StartClient("second", port, 6.0,
                "at 0.2 type NickNameInput Other\n"
                "at 0.4 click JoinButton\n",
                25, {}, shared);
    WaitClients(40s);
    StopServer();

    EXPECT_EQ(ReadFile(Path("shared.json")), written);
    const std::string server = ServerLog();
    EXPECT_EQ(CountOf(server, "Rookie joined as tank"), 1u);
    EXPECT_EQ(CountOf(server, "Other joined as tank"), 1u);
    EXPECT_EQ(server.find("replaced by a new connection"), std::string::npos);
    EXPECT_EQ(CountOf(Log("second"), "is in use by another running client"), 1u);
    EXPECT_EQ(CountOf(Log("first"), "in use by another"), 0u);
    for (const std::string name : {"first", "second"}) EXPECT_TRUE(InBattle(Trace(name).back())) << name;
}

}  // namespace
}  // namespace integrationtest
