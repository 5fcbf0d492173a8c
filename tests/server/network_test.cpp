// Whole matches over real sockets against an in-process server.

#include "engine/core/log.h"
#include "server/collision.h"
#include "server/game_server.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

namespace servertest {

using namespace server;

namespace {

using namespace std::chrono_literals;

class RunningServer {
public:
    RunningServer(ServerOptions options, Arena arena) : mServer(Prepare(options), std::move(arena)) {
        std::string error;
        if (!mServer.Start(error)) throw std::runtime_error(error);
        mThread = std::thread([this] { mServer.Run(); });
    }
    ~RunningServer() { Stop(); }
    void Stop() {
        if (!mThread.joinable()) return;
        mServer.Stop();
        mThread.join();
    }
    // After Stop.
    ServerStats Stats() const { return mServer.Stats(); }
    // With mManualTime: the world's time, passed in.
    void Advance(double seconds) { ASSERT_TRUE(mServer.AdvanceTime(seconds)) << "the server did not tick"; }
    // With mManualTime: a tick at a time until the message comes, for at
    // most `seconds` of the world. What a client sent is read when it
    // arrives, between ticks, so no fixed number of ticks would do.
    std::optional<GSProto::SCMessage> Until(TestClient& client, const std::function<bool(const GSProto::SCMessage&)>& match,
                                            double seconds = 3.0) {
        const double tick = static_cast<int>(GSProto::LOGIC_FRAMETIME) / 1000.0;
        for (double t = 0; t < seconds; t += tick) {
            if (!mServer.AdvanceTime(tick)) break;
            if (auto m = client.WaitFor(match, 5ms)) return m;
        }
        return std::nullopt;
    }
    uint16_t Port() const { return mServer.Port(); }

private:
    static ServerOptions& Prepare(ServerOptions& o) {
        o.mHost = "127.0.0.1";
        o.mPort = 0;
        o.mSeed = 11;
        return o;
    }
    GameServer mServer;
    std::thread mThread;
};

bool Is(const GSProto::SCMessage& m, int cmd) { return m.icmd() == cmd; }

struct Joined {
    GSProto::PlayerBase me;
    std::vector<GSProto::PlayerAppear> others;
};

using MessageMatch = std::function<bool(const GSProto::SCMessage&)>;
using Waiter = std::function<std::optional<GSProto::SCMessage>(TestClient&, const MessageMatch&)>;

MessageMatch Cmd(int cmd) {
    return [cmd](const GSProto::SCMessage& m) { return m.icmd() == cmd; };
}

// Waits on a server that runs on its own clock.
Waiter RealTime() {
    return [](TestClient& c, const MessageMatch& match) { return c.WaitFor(match, 3s); };
}

Joined JoinOver(TestClient& client, const std::string& name, const Waiter& wait = RealTime()) {
    GSProto::CSMessage join = Join(name);
    EXPECT_TRUE(client.Send(join));
    auto reply = wait(client, Cmd(GSProto::CMD_FAST_JOINGAME));
    if (!reply) throw std::runtime_error("no join reply");
    EXPECT_EQ(reply->scfastjoingame().iresult(), 0);
    Joined j{reply->scfastjoingame().playerinfo(), {}};
    for (const auto& o : reply->scfastjoingame().otherplayerlist()) j.others.push_back(o);
    return j;
}

glm::vec3 PosOf(const GSProto::PBVector3& v) { return {v.x(), v.y(), v.z()}; }

// The world's time is passed in, so the match's seconds pass at once and
// what must wait for them is checked against the world's own clock.
TEST(Network, AScriptedClientPlaysAWholeMatch) {
    engine::Log::Capture quiet(engine::LogLevel::Warning);
    RunningServer server({.mBots = 0, .mMatchSeconds = 20, .mSpawnProtectionSeconds = 0, .mManualTime = true},
                         SmallArena());
    const auto until = [&](TestClient& c, const MessageMatch& match) { return server.Until(c, match); };
    TestClient alice(server.Port()), bob(server.Port());
    const Joined a = JoinOver(alice, "alice", until);
    EXPECT_FALSE(a.me.struseruuid().empty());
    const Joined b = JoinOver(bob, "bob", until);
    ASSERT_EQ(b.others.size(), 1u);
    EXPECT_EQ(b.others[0].objecthandle(), a.me.entityhandle());
    auto appear = until(alice, Cmd(GSProto::CMD_PLAYER_APPEAR));
    ASSERT_TRUE(appear);
    EXPECT_EQ(appear->scappear().szplayerlist(0).objecthandle(), b.me.entityhandle());

    // Heartbeat: answered at once, without a tick.
    GSProto::CSMessage ping = Bodiless(GSProto::CMD_PING);
    ASSERT_TRUE(alice.Send(ping));
    ASSERT_TRUE(alice.WaitForCmd(GSProto::CMD_PING, 3s));

    // An honest move, predicted with the client's rule, stands.
    glm::vec3 pos = PosOf(a.me.pos());
    float ts = 1.0f / 60.0f;
    const float theta = 1.5707964f;
    pos += MoveDirection(theta) * (kMoveSpeed * ts);
    GSProto::CSMessage honest = Move(ts, pos, kMoveSpeed, theta);
    ASSERT_TRUE(alice.Send(honest));
    auto ack = until(alice, Cmd(GSProto::CMD_MOVE));
    ASSERT_TRUE(ack);
    EXPECT_TRUE(ack->scmove().backgood());
    EXPECT_EQ(ack->scmove().timestamp(), ts);

    // A move that claims too much is corrected; the client takes the server's word.
    ts += 1.0f / 60.0f;
    GSProto::CSMessage cheat = Move(ts, pos + glm::vec3{0, 0, 1.0f}, kMoveSpeed, theta);
    ASSERT_TRUE(alice.Send(cheat));
    ack = until(alice, Cmd(GSProto::CMD_MOVE));
    ASSERT_TRUE(ack);
    EXPECT_FALSE(ack->scmove().backgood());
    ASSERT_TRUE(ack->scmove().has_serverpos());
    pos = PosOf(ack->scmove().serverpos());
    EXPECT_NEAR(ack->scmove().serverrotation(), -theta, 1e-6);

    // Bob sees Alice's moves.
    auto rep = until(bob, [&](const GSProto::SCMessage& m) {
        return Is(m, GSProto::CMD_REPLICATE_MOVE) && m.screplicatemove().szmovelist_size() > 0 &&
               m.screplicatemove().szmovelist(0).entityhandle() == a.me.entityhandle();
    });
    ASSERT_TRUE(rep);

    // Three shots at Bob destroy him.
    const glm::vec3 target = PosOf(b.me.pos());
    const float aim = std::atan2(target.z - pos.z, target.x - pos.x);
    for (int i = 0; i < 3; ++i) {
        ts += 1.0f / 60.0f;
        GSProto::CSMessage shot = Move(ts, pos, 0.0f, theta, true, aim);
        ASSERT_TRUE(alice.Send(shot));
    }
    auto bullet = until(bob, Cmd(GSProto::CMD_BULLET_APPEAR));
    ASSERT_TRUE(bullet);
    EXPECT_NEAR(bullet->scbulletappear().szbulletlist(0).rotation(), -aim, 1e-6);
    ASSERT_TRUE(until(bob, Cmd(GSProto::CMD_BULLET_MOVE)));
    auto hit = until(bob, Cmd(GSProto::CMD_BULLET_DISAPPEAR));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->scbulletdisappear().szhitlist(0).targethandle(), b.me.entityhandle());
    auto death = until(bob, Cmd(GSProto::CMD_DEATH));
    ASSERT_TRUE(death);
    EXPECT_EQ(death->scdeath().entityhandle(), b.me.entityhandle());
    EXPECT_EQ(death->scdeath().killerhandle(), a.me.entityhandle());
    EXPECT_EQ(death->scdeath().irelivetime(), kReliveDelaySeconds);

    // Bob asks to come back at once; the server brings him back when the
    // delay is over, and not before: the echo of a ping sent after the
    // ticks comes behind whatever they sent.
    GSProto::CSMessage relive = Bodiless(GSProto::CMD_RELIVE);
    ASSERT_TRUE(bob.Send(relive));
    server.Advance(kReliveDelaySeconds - 1.5);
    ASSERT_TRUE(bob.Send(ping));
    auto early = bob.WaitFor([](const GSProto::SCMessage& m) { return Is(m, GSProto::CMD_PING) || Is(m, GSProto::CMD_RELIVE); }, 3s);
    ASSERT_TRUE(early);
    EXPECT_EQ(early->icmd(), GSProto::CMD_PING) << "back before the delay";
    auto back = until(bob, Cmd(GSProto::CMD_RELIVE));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->screlive().playerinfo().entityhandle(), b.me.entityhandle());
    EXPECT_EQ(back->screlive().playerinfo().struseruuid(), b.me.struseruuid());
    auto seen = alice.WaitForCmd(GSProto::CMD_RELIVE, 3s);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->screlive().playerinfo().entityhandle(), b.me.entityhandle());

    // The end of the match: Alice won.
    server.Advance(20.0);
    auto aliceResult = alice.WaitForCmd(GSProto::CMD_GAME_FINISH, 3s);
    auto bobResult = bob.WaitForCmd(GSProto::CMD_GAME_FINISH, 3s);
    ASSERT_TRUE(aliceResult);
    ASSERT_TRUE(bobResult);
    EXPECT_EQ(aliceResult->scgameresult().result().irank(), 1);
    EXPECT_EQ(aliceResult->scgameresult().result().ikillcount(), 1);
    EXPECT_EQ(bobResult->scgameresult().result().irank(), 2);
    EXPECT_EQ(bobResult->scgameresult().result().ideathcount(), 1);
}

TEST(Network, BotsAreOrdinaryRemoteTanks) {
    engine::Log::Capture quiet(engine::LogLevel::Warning);
    RunningServer server({.mBots = 4, .mMatchSeconds = 60}, ShippedArena());
    TestClient alice(server.Port());
    const Joined a = JoinOver(alice, "alice");
    ASSERT_EQ(a.others.size(), 3u);
    std::set<int32_t> bots;
    for (const auto& o : a.others) bots.insert(o.objecthandle());
    std::set<int32_t> moved;
    alice.WaitFor([&](const GSProto::SCMessage& m) {
        if (!Is(m, GSProto::CMD_REPLICATE_MOVE)) return false;
        for (const auto& item : m.screplicatemove().szmovelist()) {
            EXPECT_TRUE(bots.contains(item.entityhandle()));
            EXPECT_TRUE(item.has_pos());
            moved.insert(item.entityhandle());
        }
        return moved.size() == bots.size();
    }, 3s);
    EXPECT_EQ(moved, bots);
}

TEST(Network, LatencyJitterAndHeldAcknowledgementsChangeOnlyTiming) {
    engine::Log::Capture quiet(engine::LogLevel::Warning);
    RunningServer server({.mBots = 0, .mLatencyMs = 100, .mJitterMs = 40, .mAckDelayMs = 300}, SmallArena());
    TestClient alice(server.Port());
    const Joined a = JoinOver(alice, "alice");

    GSProto::CSMessage ping = Bodiless(GSProto::CMD_PING);
    auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(alice.Send(ping));
    ASSERT_TRUE(alice.WaitForCmd(GSProto::CMD_PING, 3s));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 100ms);

    // Twenty moves then a ping: the echo overtakes the held acknowledgements,
    // which still come in the order of their moves.
    glm::vec3 pos = PosOf(a.me.pos());
    float ts = 0.0f;
    for (int i = 0; i < 20; ++i) {
        ts += 0.02f;
        pos += MoveDirection(0.0f) * (kMoveSpeed * 0.02f);
        GSProto::CSMessage m = Move(ts, pos, kMoveSpeed, 0.0f);
        ASSERT_TRUE(alice.Send(m));
    }
    sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(alice.Send(ping));
    std::vector<float> acked;
    bool echoFirst = false;
    while (acked.size() < 20) {
        auto m = alice.Receive(3s);
        ASSERT_TRUE(m);
        if (Is(*m, GSProto::CMD_PING)) echoFirst = acked.empty();
        if (Is(*m, GSProto::CMD_MOVE)) {
            EXPECT_TRUE(m->scmove().backgood());
            acked.push_back(m->scmove().timestamp());
        }
    }
    EXPECT_TRUE(echoFirst);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 350ms);
    EXPECT_TRUE(std::is_sorted(acked.begin(), acked.end()));
}

TEST(Network, BadClientsAreDroppedWithoutHarmToOthers) {
    engine::Log::Capture capture(engine::LogLevel::Warning);
    RunningServer server({.mBots = 0}, SmallArena());
    TestClient good(server.Port());
    JoinOver(good, "good");
    GSProto::CSMessage ping = Bodiless(GSProto::CMD_PING);
    auto stillServed = [&] { return good.Send(ping) && good.WaitForCmd(GSProto::CMD_PING, 3s).has_value(); };

    {
        TestClient broken(server.Port());
        ASSERT_TRUE(broken.SendRaw(std::string("\x00\x01", 2)));  // a length below 2
        EXPECT_TRUE(broken.WaitClosed(3s));
    }
    EXPECT_TRUE(stillServed());
    {
        TestClient noisy(server.Port());
        ASSERT_TRUE(noisy.SendRaw(FrameBytesOf("\xff\xff")));  // undecodable: skipped
        GSProto::CSMessage p = Bodiless(GSProto::CMD_PING);
        ASSERT_TRUE(noisy.Send(p));
        EXPECT_TRUE(noisy.WaitForCmd(GSProto::CMD_PING, 3s));
    }
    {
        // Never reads: its queue fills and it is dropped.
        TestClient deaf(server.Port(), 4096);
        std::string burst;
        for (int i = 0; i < 20000; ++i) burst += FrameBytesOf(Payload(ping));
        bool open = true;
        for (int i = 0; i < 400 && open; ++i) open = deaf.SendRaw(burst);
        EXPECT_FALSE(open);
    }
    EXPECT_TRUE(capture.Contains("send queue overflow"));
    EXPECT_TRUE(capture.Contains("malformed frame length"));
    EXPECT_TRUE(stillServed());
    TestClient late(server.Port());
    JoinOver(late, "late");
}

// Connections that never join, or stop in the middle of a frame, are closed;
// one that joined stays however long it idles.
TEST(Network, ConnectionsThatNeverJoinOrStopMidFrameAreClosed) {
    engine::Log::Capture capture(engine::LogLevel::Warning);
    RunningServer server({.mBots = 0, .mJoinTimeoutSeconds = 0.3, .mFrameTimeoutSeconds = 0.3}, SmallArena());
    TestClient joined(server.Port()), silent(server.Port()), halfFrame(server.Port());
    JoinOver(joined, "stays");
    GSProto::CSMessage halfJoin = Join("half");
    ASSERT_TRUE(halfFrame.Send(halfJoin));
    ASSERT_TRUE(halfFrame.WaitForCmd(GSProto::CMD_FAST_JOINGAME, 3s));
    ASSERT_TRUE(halfFrame.SendRaw(std::string("\x00\x10\x08", 3)));  // 16 bytes announced, 1 sent
    // The one that joined connected first: had its join deadline counted,
    // it would have been closed with the silent one.
    EXPECT_TRUE(silent.WaitClosed(5s));
    EXPECT_TRUE(halfFrame.WaitClosed(5s));
    GSProto::CSMessage ping = Bodiless(GSProto::CMD_PING);
    ASSERT_TRUE(joined.Send(ping));
    EXPECT_TRUE(joined.WaitForCmd(GSProto::CMD_PING, 3s));
    EXPECT_TRUE(capture.Contains("no join in time"));
    EXPECT_TRUE(capture.Contains("stopped in the middle of a frame"));
}

// At the connection limit the server stops accepting; a close lets the next in.
TEST(Network, TheConnectionLimitHoldsNewClientsUntilOneCloses) {
    engine::Log::Capture quiet(engine::LogLevel::Warning);
    RunningServer server({.mBots = 0, .mMaxConnections = 2}, SmallArena());
    auto first = std::make_unique<TestClient>(server.Port());
    TestClient second(server.Port()), third(server.Port());
    JoinOver(*first, "one");
    JoinOver(second, "two");
    GSProto::CSMessage join = Join("three");
    ASSERT_TRUE(third.Send(join));
    EXPECT_FALSE(third.WaitForCmd(GSProto::CMD_FAST_JOINGAME, 300ms));
    first.reset();
    EXPECT_TRUE(third.WaitForCmd(GSProto::CMD_FAST_JOINGAME, 3s));
    EXPECT_TRUE(quiet.Contains("not accepting until one closes"));
}

// A client that sends tiny requests and never reads is dropped once what its
// queue holds reaches the limit, not only when the frames' bytes do.
TEST(Network, AQueueOfTinyFramesCountsWhatItCosts) {
    engine::Log::Capture capture(engine::LogLevel::Warning);
    RunningServer server({.mBots = 0}, SmallArena());
    TestClient deaf(server.Port(), 4096);
    GSProto::CSMessage ping = Bodiless(GSProto::CMD_PING);
    std::string burst;
    for (int i = 0; i < 10000; ++i) burst += FrameBytesOf(Payload(ping));
    // Echoes of 5 bytes, 10,000 a burst, until the server gives up. What the
    // socket cannot take waits in the server's queue, where each counts with
    // its bookkeeping: the queue passes 1 MiB with about a twentieth of that in
    // frame bytes.
    bool open = true;
    for (int i = 0; i < 200 && open; ++i) open = deaf.SendRaw(burst);
    EXPECT_TRUE(deaf.WaitClosed(5s));
    EXPECT_TRUE(capture.Contains("send queue overflow"));
}

}  // namespace
}  // namespace servertest

namespace servertest {
namespace {

// The replies to frames that arrive together leave together: one write for
// the batch, not one per reply.
TEST(Network, RepliesToOneReadBatchGoOutInOneWrite) {
    engine::Log::Capture quiet(engine::LogLevel::Warning);
    RunningServer server({.mBots = 0}, SmallArena());
    TestClient client(server.Port());
    GSProto::CSMessage ping = Bodiless(GSProto::CMD_PING);
    const Frame frame = EncodeClientFrame(ping);
    std::string batch;
    for (int i = 0; i < 8; ++i) batch.append(frame->begin(), frame->end());
    ASSERT_TRUE(client.SendRaw(batch));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(client.WaitForCmd(GSProto::CMD_PING, 3s)) << i;
    server.Stop();
    // One send of a few dozen bytes over loopback is read at once.
    EXPECT_EQ(server.Stats().mWrites, 1u);
}

}  // namespace
}  // namespace servertest

namespace servertest {
namespace {

// Acknowledgements wait for the write of every Nth tick; a ping's echo goes
// at once and takes what was queued before it along, in order. The world's
// time is passed in: no tick runs while the moves come in.
TEST(Network, AcknowledgementsGoOutWithTheTickWriteAndAPingTakesThemAlong) {
    engine::Log::Capture quiet(engine::LogLevel::Warning);
    RunningServer server({.mBots = 0, .mWriteTicks = 25, .mManualTime = true}, SmallArena());  // a write a second
    TestClient alice(server.Port());
    const Joined a = JoinOver(alice, "alice", [&](TestClient& c, const MessageMatch& m) { return server.Until(c, m); });
    glm::vec3 pos = PosOf(a.me.pos());
    float ts = 0.0f;
    for (int i = 0; i < 10; ++i) {
        ts += 0.02f;
        pos += MoveDirection(0.0f) * (kMoveSpeed * 0.02f);
        GSProto::CSMessage m = Move(ts, pos, kMoveSpeed, 0.0f);
        ASSERT_TRUE(alice.Send(m));
        std::this_thread::sleep_for(20ms);  // read apart, each in a batch of its own
    }
    GSProto::CSMessage ping = Bodiless(GSProto::CMD_PING);
    ASSERT_TRUE(alice.Send(ping));
    alice.mSeen.clear();
    ASSERT_TRUE(alice.WaitForCmd(GSProto::CMD_PING, 5s));
    std::vector<float> acked;
    for (const auto& m : alice.mSeen) {
        if (Is(m, GSProto::CMD_MOVE)) acked.push_back(m.scmove().timestamp());
    }
    ASSERT_EQ(acked.size(), 10u);
    EXPECT_TRUE(std::is_sorted(acked.begin(), acked.end()));
    server.Stop();
    // The join reply's tick write and the echo; one write per
    // acknowledgement would be a dozen.
    EXPECT_LE(server.Stats().mWrites, 2u);
}

}  // namespace
}  // namespace servertest
