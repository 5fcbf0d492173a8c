#include "engine/core/log.h"
#include "rules/shell_rule.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace servertest {

using namespace server;

namespace {

using engine::Log;

constexpr SessionId kA = 1, kB = 2, kC = 3;

TEST(Match, JoinReplyDescribesThePlayerTheOthersAndTheArena) {
    World w({.mBots = 3});
    Player& a = w.JoinAs(kA, "alice");
    const auto reply = w.Last(kA, GSProto::CMD_FAST_JOINGAME).scfastjoingame();
    EXPECT_EQ(reply.iresult(), 0);
    const auto& me = reply.playerinfo();
    EXPECT_FALSE(me.struseruuid().empty());
    EXPECT_EQ(me.entityhandle(), a.mHandle);
    EXPECT_EQ(me.strnickname(), "alice");
    EXPECT_EQ(me.ihp(), kMaxHP);
    EXPECT_EQ(me.imaxhp(), kMaxHP);
    EXPECT_EQ(me.gamelefttime(), 180);
    EXPECT_GE(me.colorid(), 1);
    EXPECT_EQ(reply.otherplayerlist_size(), 2);  // the bots
    EXPECT_EQ(reply.gamescene().szsceneitemlist_size(), w.arena.Scene().szsceneitemlist_size());
    const bool atStart = std::any_of(w.arena.SpawnPoints().begin(), w.arena.SpawnPoints().end(),
                                     [&](const SpawnPoint& p) { return p.mPos.x == me.pos().x() && p.mHeading == me.rotation(); });
    EXPECT_TRUE(atStart);

    Player& b = w.JoinAs(kB, "bob");
    const auto appear = w.Last(kA, GSProto::CMD_PLAYER_APPEAR).scappear();
    ASSERT_EQ(appear.szplayerlist_size(), 1);
    EXPECT_EQ(appear.szplayerlist(0).objecthandle(), b.mHandle);
    EXPECT_EQ(appear.szplayerlist(0).strnickname(), "bob");
    const auto bobs = w.Last(kB, GSProto::CMD_FAST_JOINGAME).scfastjoingame();
    EXPECT_EQ(bobs.otherplayerlist_size(), 3);
    EXPECT_NE(bobs.playerinfo().colorid(), me.colorid());
    EXPECT_NE(bobs.playerinfo().struseruuid(), me.struseruuid());
}

TEST(Match, ReturningPlayerGetsItsTankBackAndStrangersANewId) {
    World w;
    Player& a = w.JoinAs(kA, "alice");
    const std::string id = w.Last(kA, GSProto::CMD_FAST_JOINGAME).scfastjoingame().playerinfo().struseruuid();
    const int32_t handle = a.mHandle;
    w.JoinAs(kB, "bob");
    w.lobby.OnDisconnect(kA);  // alice's tank stays in bob's world
    ASSERT_EQ(w.lobby.Matches().size(), 1u);
    EXPECT_EQ(w.lobby.Matches()[0]->Players().size(), 2u);

    Player& back = w.JoinAs(kC, "alice", id);
    EXPECT_EQ(back.mHandle, handle);
    EXPECT_EQ(w.Last(kC, GSProto::CMD_FAST_JOINGAME).scfastjoingame().playerinfo().struseruuid(), id);
    EXPECT_EQ(w.out.Count(kB, GSProto::CMD_PLAYER_APPEAR), 0);  // bob knows that tank already

    Player& stranger = w.JoinAs(4, "eve", "made-up-id");
    EXPECT_NE(w.Last(4, GSProto::CMD_FAST_JOINGAME).scfastjoingame().playerinfo().struseruuid(), "made-up-id");
    EXPECT_NE(stranger.mHandle, handle);
}

TEST(Match, MovesAreCheckedAgainstTheServersOwnSimulation) {
    World w;
    Player& a = w.JoinAs(kA, "alice");
    w.out.Clear();
    const glm::vec3 start = a.mPos;
    const float dt = 1.0f / 60.0f;

    struct Case {
        const char* name;
        float timeStamp;
        glm::vec3 claimed;
        float speed;
        bool good;
        bool applied;
    };
    float ts = dt;
    const glm::vec3 step = MoveDirection(0.3f) * (kMoveSpeed * dt);
    const Case cases[] = {
        {"honest move", ts, start + step, kMoveSpeed, true, true},
        {"claims a different result", ts + dt, start + 2.0f * step + glm::vec3{0.2f, 0, 0}, kMoveSpeed, false, true},
        {"time stamp not after the last", ts + dt, start + 3.0f * step, kMoveSpeed, false, false},
        {"impossible speed", ts + 2 * dt, start + 3.0f * step, 7.0f, false, false},
        {"far too long", ts + 2 * dt + 0.6f, start + 3.0f * step, kMoveSpeed, false, false},
        {"standing still is a move too", ts + 3 * dt + 0.6f, start + 2.0f * step, 0.0f, true, true},
    };
    glm::vec3 expected = start;
    for (const Case& c : cases) {
        GSProto::CSMessage m = Move(c.timeStamp, c.claimed, c.speed, 0.3f);
        w.Send(kA, m);
        if (c.applied) expected += MoveDirection(0.3f) * ((c.speed > 0 ? kMoveSpeed : 0.0f) * dt);
        const auto ack = w.Last(kA, GSProto::CMD_MOVE).scmove();
        EXPECT_TRUE(SameBits(ack.timestamp(), c.timeStamp)) << c.name;
        EXPECT_EQ(ack.backgood(), c.good) << c.name;
        EXPECT_NEAR(glm::length(a.mPos - expected), 0.0f, 1e-4) << c.name;
        if (!c.good) {
            ASSERT_TRUE(ack.has_serverpos()) << c.name;
            EXPECT_FLOAT_EQ(ack.serverpos().x(), a.mPos.x) << c.name;
            EXPECT_FLOAT_EQ(ack.serverpos().z(), a.mPos.z) << c.name;
            EXPECT_FLOAT_EQ(ack.serverrotation(), a.mRotation) << c.name;
        }
    }
    EXPECT_FLOAT_EQ(a.mRotation, -0.3f);  // the server heading of move angle 0.3

    // A move without a result cannot be checked: the server's position stands.
    GSProto::CSMessage blind = Move(ts + 4 * dt + 0.6f, {}, kMoveSpeed, 0.0f);
    blind.mutable_move()->mutable_szmovelist(0)->clear_resultpos();
    w.Send(kA, blind);
    EXPECT_FALSE(w.Last(kA, GSProto::CMD_MOVE).scmove().backgood());
}

TEST(Match, PushOutAgainstTheArenaMatchesTheClient) {
    World w;
    Player& a = w.JoinAs(kA, "alice");
    // The box of the small arena has its near face at z = 9.
    a.mPos = {0.0f, 0.0f, 8.4f};
    GSProto::CSMessage m = Move(0.05f, {0.0f, 0.0f, 9.0f - kTankRadius}, kMoveSpeed, 1.5707964f);
    w.Send(kA, m);
    EXPECT_TRUE(w.Last(kA, GSProto::CMD_MOVE).scmove().backgood());
    EXPECT_NEAR(a.mPos.z, 9.0f - kTankRadius, 1e-5);
}

TEST(Match, PushOutOfATankIsResolvedWhereTheClientSawIt) {
    World w;
    Player& a = w.JoinAs(kA, "alice");
    Player& b = w.JoinAs(kB, "bob");
    b.mPos = {0.0f, 0.0f, 0.0f};
    w.Tick(0.2);
    b.mPos = {0.0f, 0.0f, -3.0f};  // gone on; alice's client still shows it where it was
    w.Tick(0.2);
    w.out.Clear();
    struct Case {
        const char* name;
        glm::vec3 start, claimed;
        bool good;
    };
    const float step = kMoveSpeed * 0.05f;
    const Case cases[] = {
        // Driving into where bob stood: pushed out to touching distance.
        {"bob where he was", {-1.6f, 0, 0}, {-2.0f * kTankRadius, 0, 0}, true},
        {"a tank that never stood there", {-1.6f, 0, 5.0f}, {-2.0f * kTankRadius, 0, 5.0f}, false},
        {"a result no tank explains", {-1.6f, 0, 0}, {-1.6f + step, 0, 0.1f}, false},
    };
    float ts = 0.0f;
    for (const Case& c : cases) {
        a.mPos = c.start;
        ts += 0.05f;
        w.Send(kA, Move(ts, c.claimed, kMoveSpeed, 0.0f));
        EXPECT_EQ(w.Last(kA, GSProto::CMD_MOVE).scmove().backgood(), c.good) << c.name;
        if (c.good) {
            EXPECT_NEAR(glm::length(a.mPos - c.claimed), 0.0f, 1e-4f) << c.name;
        }
    }
}

TEST(Match, PushOutOfATankIsResolvedOnThePathItWasSentAlong) {
    World w;
    Player& a = w.JoinAs(kA, "alice");
    Player& b = w.JoinAs(kB, "bob");
    // Bob drives along x = 0 from z = -2 to z = 2 in steps of 0.2, then is
    // placed far off: alice's client still shows him on that path.
    b.mPos = {0.0f, 0.0f, -2.0f};
    w.Tick(0.04);
    float bobTs = 0.0f;
    for (int i = 1; i <= 20; ++i) {
        bobTs += 0.05f;
        w.Send(kB, Move(bobTs, {0.0f, 0.0f, -2.0f + 0.2f * static_cast<float>(i)}, kMoveSpeed, 1.5707964f));
        w.Tick(0.04);
    }
    ASSERT_NEAR(b.mPos.z, 2.0f, 1e-4f);
    b.mPos = {8.0f, 0.0f, -8.0f};
    w.Tick(0.04);
    w.out.Clear();

    const glm::vec3 moved{-0.85f, 0.0f, 0.1f};
    const float step = kMoveSpeed * 0.05f;
    auto pushedFrom = [&](glm::vec3 bob) {
        const glm::vec3 tank[1] = {bob};
        return PushOut(moved, kTankRadius, w.arena.Obstacles(), tank);
    };
    struct Case {
        const char* name;
        glm::vec3 bob;  // where alice's client shows bob
        double later;   // seconds that pass first
        bool good;
    };
    const Case cases[] = {
        {"between two of his steps", {0.0f, 0.0f, 0.1f}, 0.0, true},
        {"at a step's end", {0.0f, 0.0f, 1.0f}, 0.0, true},
        {"beside his path", {0.35f, 0.0f, 0.1f}, 0.0, false},
        {"on his path, but longer ago than any client shows", {0.0f, 0.0f, 0.1f}, 1.5, false},
    };
    float ts = 0.0f;
    for (const Case& c : cases) {
        w.Tick(c.later);
        a.mPos = moved - glm::vec3{step, 0.0f, 0.0f};
        ts += 0.05f;
        const glm::vec3 claimed = pushedFrom(c.bob);
        ASSERT_GT(glm::length(claimed - moved), 0.05f) << c.name;  // a real push
        w.Send(kA, Move(ts, claimed, kMoveSpeed, 0.0f));
        EXPECT_EQ(w.Last(kA, GSProto::CMD_MOVE).scmove().backgood(), c.good) << c.name;
        // Taken as it was made, so nothing is left over to add up.
        if (c.good) {
            EXPECT_LT(glm::length(a.mPos - claimed), 1e-5f) << c.name;
        }
    }
}

TEST(Match, PushOutOfATankAndAShapeIsResolvedInEitherOrder) {
    // A client meets the colliders in the order they were made, so a tank
    // may push before the arena's shapes or after them.
    World w;
    Player& a = w.JoinAs(kA, "alice");
    Player& b = w.JoinAs(kB, "bob");
    // Bob drives along z = 8 toward the box's near face (at z = 9).
    b.mPos = {-4.0f, 0.0f, 8.0f};
    w.Tick(0.04);
    float bobTs = 0.0f;
    for (int i = 1; i <= 20; ++i) {
        bobTs += 0.05f;
        w.Send(kB, Move(bobTs, {-4.0f + 0.2f * static_cast<float>(i), 0.0f, 8.0f}, kMoveSpeed, 0.0f));
        w.Tick(0.04);
    }
    b.mPos = {-8.0f, 0.0f, -8.0f};
    w.Tick(0.04);
    w.out.Clear();

    // Alice drives up to the box with bob, as her client shows him, at her side.
    const glm::vec3 moved{0.05f, 0.0f, 8.3f};
    const glm::vec3 bobShown[1] = {{-1.1f, 0.0f, 8.0f}};  // between two of his steps
    const glm::vec3 shapesFirst = PushOut(moved, kTankRadius, w.arena.Obstacles(), bobShown, PushOrder::ShapesFirst);
    const glm::vec3 tanksFirst = PushOut(moved, kTankRadius, w.arena.Obstacles(), bobShown, PushOrder::TanksFirst);
    ASSERT_GT(glm::length(shapesFirst - tanksFirst), 0.01f);  // the order tells
    float ts = 0.0f;
    for (const glm::vec3& claimed : {shapesFirst, tanksFirst}) {
        a.mPos = moved - glm::vec3{0.0f, 0.0f, kMoveSpeed * 0.05f};
        ts += 0.05f;
        w.Send(kA, Move(ts, claimed, kMoveSpeed, 1.5707964f));
        EXPECT_TRUE(w.Last(kA, GSProto::CMD_MOVE).scmove().backgood()) << (&claimed == &shapesFirst);
        EXPECT_LT(glm::length(a.mPos - claimed), 1e-4f);
    }
}

TEST(Match, MoveTimeIsCheckedAgainstTheTimeTheConnectionHasBeenUp) {
    World w;
    w.JoinAs(kA, "alice");
    Player& a = *w.lobby.PlayerOf(kA);
    Match& match = *w.lobby.MatchOf(kA);
    w.out.Clear();
    float ts = 0.0f;
    // `count` moves of 0.05 s arrive at once; how many are taken.
    auto burst = [&](int count) {
        int good = 0;
        for (int i = 0; i < count; ++i) {
            ts += 0.05f;
            GSProto::CSMessage m = Move(ts, match.Simulate(a, kMoveSpeed, 0.0f, 0.05f), kMoveSpeed, 0.0f);
            w.Send(kA, m);
            good += w.Last(kA, GSProto::CMD_MOVE).scmove().backgood();
        }
        return good;
    };
    EXPECT_EQ(burst(30), 20);  // 1.5 s claimed at once: one second of leeway
    w.Tick(0.2);
    EXPECT_EQ(burst(1), 1);

    // An uplink stall: 2 s pass, then the 2 s of moves made meanwhile arrive together.
    w.Tick(2.0);
    EXPECT_EQ(burst(40), 40);
    w.Tick(5.0);
    EXPECT_EQ(burst(100), 100);

    // Time left unclaimed counts only so far back: no saving up for a sprint.
    w.Tick(60.0);
    EXPECT_EQ(burst(200), static_cast<int>((kMaxMoveTimeCredit + kMoveTimeTolerance) / 0.05));
}

TEST(Match, AnHourOfMoveClockDoesNotDriftFromTheClient) {
    // The client's time stamp is a float sum of its frame times; far into a
    // game its rounding makes the server's durations differ from the frame
    // times a little on every move.
    World w;
    Player& a = w.JoinAs(kA, "alice");
    a.mPos = {-15.0f, 0.0f, 0.0f};
    // A small difference the client never hears of (well inside the
    // tolerance) must not stop the server from following the client.
    const glm::vec3 unheard{0.0f, 0.0f, 0.01f};
    float ts = 3500.0f;
    a.mLastTimeStamp = ts;
    w.Tick(kMoveTimeTolerance);
    w.out.Clear();
    const float dt = 1.0f / 60.0f;
    glm::vec3 client = a.mPos;
    a.mPos += unheard;
    int corrected = 0;
    for (int i = 0; i < 420; ++i) {  // 7 s straight along +x
        ts += dt;
        client += MoveDirection(0.0f) * (kMoveSpeed * dt);
        w.Send(kA, Move(ts, client, kMoveSpeed, 0.0f));
        corrected += !w.Last(kA, GSProto::CMD_MOVE).scmove().backgood();
        if (i % 2 == 1) w.lobby.Tick(2 * dt);
    }
    EXPECT_EQ(corrected, 0);
    EXPECT_NEAR(glm::length(a.mPos - client), 0.0f, 1e-3f);

    // Still, a result further off than the clock can explain is not taken.
    ts += dt;
    const glm::vec3 claimed = client + glm::vec3{0.04f, 0, 0};
    w.Send(kA, Move(ts, claimed, kMoveSpeed, 0.0f));
    EXPECT_TRUE(w.Last(kA, GSProto::CMD_MOVE).scmove().backgood());
    EXPECT_GT(glm::length(a.mPos - claimed), 0.02f);
}

TEST(Match, AClientsStepsOfATickAreReplicatedAsOneMoveOfTheirDuration) {
    World w({.mBots = 3});
    Player& a = w.JoinAs(kA, "alice");
    w.JoinAs(kB, "bob");
    w.out.Clear();
    const float durations[] = {0.016f, 0.02f, 0.017f};
    float ts = 0.0f;
    for (float d : durations) {
        ts += d;
        GSProto::CSMessage m = Move(ts, {}, kMoveSpeed, 1.0f, false, 2.0f);
        w.Send(kA, m);
    }
    const glm::vec3 end = a.mPos;
    EXPECT_EQ(w.out.Count(kB, GSProto::CMD_REPLICATE_MOVE), 0);  // nothing before the tick
    w.Tick(kTickSeconds);
    const auto rep = w.Last(kB, GSProto::CMD_REPLICATE_MOVE).screplicatemove();
    std::vector<GSProto::ReplicateMoveItem> mine;
    int botItems = 0;
    for (const auto& item : rep.szmovelist()) {
        if (item.entityhandle() == a.mHandle) mine.push_back(item);
        else ++botItems;
        EXPECT_TRUE(item.has_pos());
    }
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_NEAR(mine[0].deltatime(), 0.053f, 1e-6);
    EXPECT_FLOAT_EQ(mine[0].pos().x(), end.x);
    EXPECT_FLOAT_EQ(mine[0].pos().z(), end.z);
    EXPECT_FLOAT_EQ(mine[0].rotation(), -1.0f);
    EXPECT_FLOAT_EQ(mine[0].shootrotation(), -2.0f);
    EXPECT_EQ(botItems, 2);  // two bots, one step each per tick
}

TEST(Match, MovesHeldUpOnTheWayInGoOutInShortPiecesAtTheClientsPace) {
    World w({.mBots = 0});
    Player& a = w.JoinAs(kA, "alice");
    w.JoinAs(kB, "bob");
    w.Tick(0.2);
    float ts = 0.0f;
    // A second of moves made one a frame, come in one bunch (a stalled link).
    for (int i = 0; i < 60; ++i) {
        ts += 1.0f / 60.0f;
        w.Send(kA, Move(ts, {}, kMoveSpeed, 0.0f));
    }
    const glm::vec3 end = a.mPos;
    w.out.Clear();
    double sent = 0.0;
    int ticks = 0;
    std::vector<double> perTick;
    glm::vec3 last{0.0f};
    while (sent < 1.0 - 1e-4 && ticks < 50) {
        w.Tick(kTickSeconds);
        ++ticks;
        double thisTick = 0.0;
        for (const auto& m : w.out.Take(kB, GSProto::CMD_REPLICATE_MOVE)) {
            for (const auto& item : m.screplicatemove().szmovelist()) {
                if (item.entityhandle() != a.mHandle) continue;
                EXPECT_LE(item.deltatime(), 0.1f + 1e-5);  // a long stretch keeps its turns
                thisTick += item.deltatime();
                last = {item.pos().x(), item.pos().y(), item.pos().z()};
            }
        }
        sent += thisTick;
        perTick.push_back(thisTick);
    }
    EXPECT_NEAR(sent, 1.0, 1e-4);
    EXPECT_FLOAT_EQ(last.x, end.x);
    // The oldest go out at once; what is held waits at most the pacer's cap
    // and then goes at about the pace it was made.
    EXPECT_GE(perTick.front(), 1.0 - StepPacer::kMaxSpreadSeconds - 0.05);
    EXPECT_LE(ticks * kTickSeconds, StepPacer::kMaxSpreadSeconds + 2 * kTickSeconds + 1e-9);
}

// Alice and Bob on the x axis of the small arena, Alice aiming at Bob.
struct Duel {
    World w;
    Player* alice;
    Player* bob;
    float ts = 0.0f;
    float aim = 0.0f;
    // No spawn protection: the two shoot at once.
    Duel() : w({.mMatchSeconds = 600, .mSpawnProtectionSeconds = 0}) {
        alice = &w.JoinAs(kA, "alice");
        bob = &w.JoinAs(kB, "bob");
        aim = std::atan2(bob->mPos.z - alice->mPos.z, bob->mPos.x - alice->mPos.x);
        w.out.Clear();
    }
    void Fire() {
        ts += 0.02f;
        GSProto::CSMessage m = Move(ts, alice->mPos, 0.0f, 0.0f, true, aim);
        w.Send(kA, m);
    }
};

TEST(Match, ShotsFlyHitAndDestroy) {
    Duel d;
    d.Fire();
    const auto appear = d.w.Last(kB, GSProto::CMD_BULLET_APPEAR).scbulletappear();
    ASSERT_EQ(appear.szbulletlist_size(), 1);
    const auto& bullet = appear.szbulletlist(0);
    EXPECT_FLOAT_EQ(bullet.rotation(), -d.aim);
    EXPECT_FLOAT_EQ(bullet.speed(), kBulletSpeed);
    EXPECT_EQ(d.w.out.Count(kA, GSProto::CMD_BULLET_APPEAR), 1);

    d.w.Tick(kTickSeconds);
    const auto moved = d.w.Last(kB, GSProto::CMD_BULLET_MOVE).scbulletmove();
    ASSERT_EQ(moved.szbulletlist_size(), 1);
    EXPECT_GT(std::abs(moved.szbulletlist(0).pos().x() - bullet.pos().x()), 0.5f);

    d.w.Tick(1.0);
    const auto hit = d.w.Last(kB, GSProto::CMD_BULLET_DISAPPEAR).scbulletdisappear();
    ASSERT_EQ(hit.szhitlist_size(), 1);
    EXPECT_EQ(hit.szhitlist(0).entityhandle(), bullet.bullethandle());
    EXPECT_EQ(hit.szhitlist(0).targethandle(), d.bob->mHandle);
    EXPECT_EQ(d.bob->mHP, kMaxHP - kBulletDamage);
    EXPECT_EQ(d.w.out.Count(kB, GSProto::CMD_DEATH), 0);

    d.Fire();
    d.Fire();
    d.w.Tick(1.0);
    const auto death = d.w.Last(kA, GSProto::CMD_DEATH).scdeath();
    EXPECT_EQ(death.entityhandle(), d.bob->mHandle);
    EXPECT_EQ(death.killerhandle(), d.alice->mHandle);
    EXPECT_EQ(death.irelivetime(), kReliveDelaySeconds);
    EXPECT_EQ(d.alice->mKillCount, 1);
    EXPECT_EQ(d.bob->mDeathCount, 1);
    EXPECT_EQ(d.w.out.Count(kB, GSProto::CMD_DEATH), 1);
}

// A fire move that says how its player saw the battle.
GSProto::CSMessage SeenShot(Duel& d, float pingTime, float viewDelay) {
    d.ts += 0.02f;
    GSProto::CSMessage m = Move(d.ts, d.alice->mPos, 0.0f, 0.0f, true, d.aim);
    m.mutable_move()->mutable_szmovelist(0)->set_pingtime(pingTime);
    m.mutable_move()->mutable_szmovelist(0)->set_viewdelay(viewDelay);
    return m;
}

TEST(Match, AShellStartsWhereItsShooterSawItFlownOnByTheUplink) {
    struct Case {
        float ping;
        float flown;  // beyond the muzzle, along the aim
        float back;   // how far back it meets the tanks: uplink and view delay 0.05, at most 0.2 s
    };
    // Half the round trip, at most 0.2 s; anything not a time counts as none.
    for (const Case& c : {Case{0.0f, 0.0f, 0.05f}, Case{0.2f, 0.1f * kBulletSpeed, 0.15f},
                          Case{10.0f, 0.2f * kBulletSpeed, 0.2f}, Case{-1.0f, 0.0f, 0.0f},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.05f}}) {
        Duel d;
        const glm::vec3 muzzle = rules::Muzzle(d.alice->mPos, -d.aim);
        d.w.Send(kA, SeenShot(d, c.ping, 0.05f));
        const GSProto::SCMessage appear = d.w.Last(kB, GSProto::CMD_BULLET_APPEAR);
        const auto& b = appear.scbulletappear().szbulletlist(0);
        const glm::vec3 at{b.pos().x(), b.pos().y(), b.pos().z()};
        EXPECT_NEAR(glm::length(at - muzzle), c.flown, 0.2f + 1e-4f) << c.ping;  // to the shell's points, 0.2 apart
        EXPECT_LE(glm::length(at - muzzle), c.flown + 1e-4f) << c.ping;
        // The others are told how far back it meets the tanks, to show it that far ahead.
        EXPECT_NEAR(b.viewdelay(), c.back, 1e-4f) << c.ping;
        d.w.lobby.Tick(kTickSeconds, false);
        const GSProto::SCMessage moves = d.w.Last(kB, GSProto::CMD_BULLET_MOVE);
        const auto& moved = moves.scbulletmove().szbulletlist(0);
        EXPECT_NEAR(moved.viewdelay(), c.back, 1e-4f) << c.ping;
    }
}

TEST(Match, AShellMeetsTheTanksWhereItsShooterWasShownThem) {
    // Bob drives 2 units aside, and the others are not sent his moves: as
    // Alice is shown him, he still stands where he was. A shell at that
    // place meets him there only when its move says Alice saw the battle late.
    struct Case {
        float ping, viewDelay;
        bool hit;
    };
    for (const Case& c : {Case{0.0f, 0.0f, false}, Case{0.1f, 0.05f, true}, Case{0.0f, 1000.0f, true},
                          Case{0.0f, std::numeric_limits<float>::infinity(), false}}) {
        Duel d;
        const glm::vec3 shown = d.bob->mPos;
        d.w.lobby.Tick(0.6, false);
        float bobTs = 0.0f;
        glm::vec3 pos = d.bob->mPos;
        for (int i = 0; i < 25; ++i) {
            bobTs += 0.02f;
            pos.z += kMoveSpeed * 0.02f;
            d.w.Send(kB, Move(bobTs, pos, kMoveSpeed, 1.5707964f));
        }
        ASSERT_GT(glm::length(d.bob->mPos - shown), 1.9f);
        d.w.Send(kA, SeenShot(d, c.ping, c.viewDelay));
        for (int i = 0; i < 50; ++i) d.w.lobby.Tick(kTickSeconds, false);
        EXPECT_EQ(d.bob->mHP < kMaxHP, c.hit) << c.ping << " " << c.viewDelay;
    }
}

TEST(Match, ShotsNeedAShellAndShellsRefillOnePerSecond) {
    Duel d;
    for (int i = 0; i < kMaxShells + 1; ++i) d.Fire();
    EXPECT_EQ(d.w.out.Count(kB, GSProto::CMD_BULLET_APPEAR), kMaxShells);
    d.w.Tick(0.4);
    d.Fire();
    EXPECT_EQ(d.w.out.Count(kB, GSProto::CMD_BULLET_APPEAR), kMaxShells);
    d.w.Tick(0.6);
    d.Fire();
    d.Fire();
    EXPECT_EQ(d.w.out.Count(kB, GSProto::CMD_BULLET_APPEAR), kMaxShells + 1);
}

TEST(Match, EveryShotTheClientsAmmunitionAllowsIsHonoured) {
    // The client refills a whole shell a second on its own timer, started
    // when its tank appears (the join reply's trip after the join), and
    // fires whenever it shows a shell; its shots arrive an uplink trip later.
    struct Case {
        double joinAt, down, up;
    };
    for (const Case& c : {Case{0.013, 0.0, 0.0}, Case{0.039, 0.001, 0.0}, Case{0.0, 0.15, 0.15}, Case{0.02, 0.3, 0.02}}) {
        World w;
        double now = 0.0, nextTick = kTickSeconds;
        auto advance = [&](double to) {
            for (; nextTick <= to + 1e-9; nextTick += kTickSeconds) w.lobby.Tick(kTickSeconds);
            now = to;
        };
        advance(c.joinAt);
        Player& a = w.JoinAs(kA, "alice");
        const double timerStart = c.joinAt + c.down;
        int shells = kMaxShells, refills = 0, shown = 0;
        float ts = 0.0f;
        std::vector<double> arrivals;
        for (double t = timerStart; t < timerStart + 12.0; t += 0.005) {
            while (timerStart + refills <= t) {  // the client's timer, at once and then every second
                ++refills;
                shells = std::min(shells + 1, kMaxShells);
            }
            if (shells > 0 && std::fmod(t - timerStart, 0.1) < 0.005) {
                --shells;
                ++shown;
                arrivals.push_back(t + c.up);
            }
        }
        for (double at : arrivals) {
            advance(at);
            ts += 0.02f;
            w.Send(kA, Move(ts, a.mPos, 0.0f, 0.0f, true, 0.0f));
        }
        EXPECT_EQ(w.out.Count(kA, GSProto::CMD_BULLET_APPEAR), shown) << c.joinAt << " " << c.down << " " << c.up;
    }
}

TEST(Match, DeadTanksComeBackWhenAskedAfterTheDelayOrByThemselves) {
    Duel d;
    for (int i = 0; i < 3; ++i) d.Fire();
    d.w.Tick(1.0);
    ASSERT_FALSE(d.bob->mAlive);
    d.w.out.Clear();

    {
        // Moves of the dead tank are skipped, with one line.
        Log::Capture capture;
        for (int i = 1; i <= 3; ++i) {
            GSProto::CSMessage m = Move(0.02f * static_cast<float>(i), d.bob->mPos, kMoveSpeed, 0.0f);
            d.w.Send(kB, m);
        }
        EXPECT_EQ(d.w.out.Count(kB, GSProto::CMD_MOVE), 0);
        EXPECT_EQ(capture.Count("dead tank"), 1u);
    }

    d.w.Send(kB, Bodiless(GSProto::CMD_RELIVE));  // too early: remembered
    d.w.Tick(kReliveDelaySeconds - 2.0);
    EXPECT_FALSE(d.bob->mAlive);
    EXPECT_EQ(d.w.out.Count(kA, GSProto::CMD_RELIVE), 0);
    d.w.Tick(2.0);
    ASSERT_TRUE(d.bob->mAlive);
    const auto seenByAlice = d.w.Last(kA, GSProto::CMD_RELIVE).screlive().playerinfo();
    const auto seenByBob = d.w.Last(kB, GSProto::CMD_RELIVE).screlive().playerinfo();
    EXPECT_EQ(seenByAlice.entityhandle(), d.bob->mHandle);
    EXPECT_FLOAT_EQ(seenByAlice.pos().x(), d.bob->mPos.x);
    EXPECT_EQ(seenByAlice.ihp(), kMaxHP);
    EXPECT_EQ(seenByAlice.deathcount(), 1);
    EXPECT_TRUE(seenByAlice.struseruuid().empty());  // a user id is its owner's only
    EXPECT_EQ(seenByBob.struseruuid(), d.bob->mUserUUID);

    // Nobody asks this time: the grace period brings it back.
    for (int i = 0; i < 3; ++i) d.Fire();
    d.w.Tick(1.0);
    ASSERT_FALSE(d.bob->mAlive);
    d.w.out.Clear();
    d.w.Tick(kReliveGraceSeconds - 1.0);
    EXPECT_FALSE(d.bob->mAlive);
    d.w.Tick(1.5);
    EXPECT_TRUE(d.bob->mAlive);
    EXPECT_EQ(d.w.out.Count(kA, GSProto::CMD_RELIVE), 1);
}

TEST(Match, TankDeadAtJoinIsAnnouncedWhenItComesBack) {
    Duel d;
    for (int i = 0; i < 3; ++i) d.Fire();
    d.w.Tick(1.0);
    ASSERT_FALSE(d.bob->mAlive);
    d.w.JoinAs(kC, "carol");
    const auto reply = d.w.Last(kC, GSProto::CMD_FAST_JOINGAME).scfastjoingame();
    ASSERT_EQ(reply.otherplayerlist_size(), 1);  // alice only: bob would show alive
    d.w.Send(kB, Bodiless(GSProto::CMD_RELIVE));
    d.w.Tick(kReliveDelaySeconds);
    const auto& carols = d.w.out.Of(kC);
    auto appear = std::find_if(carols.begin(), carols.end(), [&](const auto& m) {
        return m.icmd() == GSProto::CMD_PLAYER_APPEAR && m.scappear().szplayerlist(0).objecthandle() == d.bob->mHandle;
    });
    auto relive = std::find_if(carols.begin(), carols.end(), [](const auto& m) { return m.icmd() == GSProto::CMD_RELIVE; });
    ASSERT_NE(appear, carols.end());
    ASSERT_NE(relive, carols.end());
    EXPECT_LT(appear - carols.begin(), relive - carols.begin());
}

TEST(Match, TheEndRanksByKillsMinusDeathsThenKillsAndEndsTheMatch) {
    World w({.mMatchSeconds = 2});
    Player& a = w.JoinAs(kA, "alice");
    Player& b = w.JoinAs(kB, "bob");
    Player& c = w.JoinAs(kC, "carol");
    Player& e = w.JoinAs(4, "erin");
    a.mKillCount = 3; a.mDeathCount = 1;  // 2
    b.mKillCount = 2; b.mDeathCount = 0;  // 2, fewer kills
    c.mKillCount = 5; c.mDeathCount = 4;  // 1
    e.mKillCount = 5; e.mDeathCount = 4;  // 1, the same: the same rank
    w.Tick(1.0);
    EXPECT_EQ(w.out.Count(kA, GSProto::CMD_GAME_FINISH), 0);
    EXPECT_EQ(w.Last(kA, GSProto::CMD_FAST_JOINGAME).scfastjoingame().playerinfo().gamelefttime(), 2);
    const std::string aliceId = a.mUserUUID;
    w.out.Clear();
    w.Tick(1.0);
    struct Want { SessionId s; int rank, kills, deaths; };
    for (const Want& want : {Want{kA, 1, 3, 1}, Want{kB, 2, 2, 0}, Want{kC, 3, 5, 4}, Want{4, 3, 5, 4}}) {
        const auto finishes = w.out.Take(want.s, GSProto::CMD_GAME_FINISH);
        ASSERT_EQ(finishes.size(), 1u);
        const auto& r = finishes[0].scgameresult().result();
        EXPECT_EQ(r.irank(), want.rank) << want.s;
        EXPECT_EQ(r.ikillcount(), want.kills);
        EXPECT_EQ(r.ideathcount(), want.deaths);
    }
    // One result ends the match: afterwards only pings are answered, what
    // the clients still send for it is skipped without a strike, and a
    // join starts a new match with the same user id and a clean score.
    EXPECT_TRUE(w.lobby.Matches().empty());
    EXPECT_EQ(w.lobby.MatchOf(kA), nullptr);
    w.out.Clear();
    {
        Log::Capture capture;
        for (int i = 1; i <= 40; ++i) {
            GSProto::CSMessage m = Move(0.02f * static_cast<float>(i), glm::vec3{0.0f}, kMoveSpeed, 0.0f);
            w.Send(kA, m);
        }
        w.Send(kA, Bodiless(GSProto::CMD_RELIVE));
        w.Tick(2.0);
        EXPECT_EQ(capture.Count("before join"), 0u);
    }
    EXPECT_TRUE(w.out.mDropped.empty());
    w.Send(kA, Bodiless(GSProto::CMD_PING));
    for (SessionId s : {kA, kB, kC, SessionId{4}}) {
        for (const auto& m : w.out.Of(s)) EXPECT_EQ(m.icmd(), GSProto::CMD_PING) << s;
    }
    w.Send(kA, Join("alice", aliceId));
    const auto again = w.Last(kA, GSProto::CMD_FAST_JOINGAME).scfastjoingame().playerinfo();
    EXPECT_EQ(again.struseruuid(), aliceId);
    EXPECT_EQ(again.killcount(), 0);
    EXPECT_EQ(again.gamelefttime(), 2);
    EXPECT_EQ(w.lobby.Matches().size(), 1u);
}

TEST(Match, AFullMatchOfBotsMakesRoomAndFurtherPlayersStartAnother) {
    World w({.mMaxPlayers = 3, .mBots = 3});
    Player& a = w.JoinAs(kA, "alice");
    Match* first = w.lobby.MatchOf(kA);
    ASSERT_EQ(first->Players().size(), 3u);
    w.out.Clear();
    w.JoinAs(kB, "bob");
    EXPECT_EQ(w.lobby.MatchOf(kB), first);
    EXPECT_EQ(first->Players().size(), 3u);
    const auto gone = w.Last(kA, GSProto::CMD_DEATH).scdeath();
    EXPECT_EQ(gone.killerhandle(), gone.entityhandle());  // no kill credited
    EXPECT_NE(gone.entityhandle(), a.mHandle);
    w.JoinAs(kC, "carol");
    EXPECT_EQ(w.lobby.MatchOf(kC), first);
    w.JoinAs(4, "dan");  // three players: no bot left to make way
    EXPECT_NE(w.lobby.MatchOf(4), first);
    EXPECT_EQ(w.lobby.Matches().size(), 2u);
    w.lobby.OnDisconnect(4);
    EXPECT_EQ(w.lobby.Matches().size(), 2u);  // dan may come back for a while
    w.Tick(30.5);
    EXPECT_EQ(w.lobby.Matches().size(), 1u);  // a match nobody plays in closes
}

// A dropped player keeps its tank (alive or dead), its score and its match
// for the grace period; the same user id on a new connection takes all of
// it back. Past the period the tank goes and an empty match closes.
TEST(Match, ADroppedPlayerIsKeptForTheGracePeriod) {
    Duel d;
    d.alice->mKillCount = 2;
    for (int i = 0; i < 3; ++i) d.Fire();
    d.w.Tick(1.0);
    ASSERT_FALSE(d.bob->mAlive);
    const int32_t aliceTank = d.alice->mHandle, bobTank = d.bob->mHandle;
    const glm::vec3 alicePos = d.alice->mPos;
    const std::string aliceId = d.alice->mUserUUID, bobId = d.bob->mUserUUID;
    d.w.lobby.OnDisconnect(kA);
    d.w.lobby.OnDisconnect(kB);
    d.w.Tick(kReliveGraceSeconds + 5.0);  // nobody left to play, and nothing comes back by itself
    ASSERT_EQ(d.w.lobby.Matches().size(), 1u);
    EXPECT_FALSE(d.bob->mAlive);

    Player& alice = d.w.JoinAs(kC, "alice", aliceId);
    EXPECT_EQ(alice.mHandle, aliceTank);
    const auto reply = d.w.Last(kC, GSProto::CMD_FAST_JOINGAME).scfastjoingame().playerinfo();
    EXPECT_EQ(reply.entityhandle(), aliceTank);
    EXPECT_EQ(reply.strnickname(), "alice");
    EXPECT_EQ(reply.killcount(), 3);
    EXPECT_FLOAT_EQ(reply.pos().x(), alicePos.x);
    EXPECT_FLOAT_EQ(reply.pos().z(), alicePos.z);

    Player& bob = d.w.JoinAs(4, "bob", bobId);
    EXPECT_EQ(bob.mHandle, bobTank);
    const auto bobs = d.w.Last(4, GSProto::CMD_FAST_JOINGAME).scfastjoingame().playerinfo();
    EXPECT_EQ(bobs.ihp(), 0);  // still dead, as the server has it
    EXPECT_EQ(bobs.deathcount(), 1);

    // Gone for good this time: after the period the tank is removed as a
    // destroyed tank, and the match with nobody left closes.
    d.w.lobby.OnDisconnect(4);
    d.w.out.Clear();
    d.w.Tick(29.0);
    EXPECT_NE(d.w.lobby.MatchOf(kC)->Find(bobTank), nullptr);
    d.w.Tick(1.5);
    EXPECT_EQ(d.w.lobby.MatchOf(kC)->Find(bobTank), nullptr);
    d.w.lobby.OnDisconnect(kC);
    d.w.Tick(29.0);
    EXPECT_EQ(d.w.lobby.Matches().size(), 1u);
    d.w.Tick(1.5);
    EXPECT_TRUE(d.w.lobby.Matches().empty());

    // A live tank that is not taken back is destroyed in the others' eyes.
    World w;
    w.JoinAs(kA, "alice");
    const int32_t gone = w.JoinAs(kB, "bob").mHandle;
    w.lobby.OnDisconnect(kB);
    w.out.Clear();
    w.Tick(30.5);
    const auto death = w.Last(kA, GSProto::CMD_DEATH).scdeath();
    EXPECT_EQ(death.entityhandle(), gone);
    EXPECT_EQ(death.killerhandle(), gone);  // no kill credited
    EXPECT_EQ(w.lobby.MatchOf(kA)->Find(gone), nullptr);
}

TEST(Match, BotsDriveAimFireAndComeBack) {
    World w({.mBots = 6, .mMatchSeconds = 600}, ShippedArena());
    w.JoinAs(kA, "target");
    Match& match = *w.lobby.MatchOf(kA);
    std::map<int32_t, glm::vec3> lastPos;
    std::map<int32_t, float> travelled;
    std::map<int32_t, double> diedAt;
    int bulletsFromBots = 0, revivedInTime = 0;
    double now = 0;
    for (int window = 0; window < 12; ++window) {
        travelled.clear();
        for (const auto& p : match.Players()) lastPos[p->mHandle] = p->mPos;
        std::map<int32_t, bool> aliveAllWindow;
        for (const auto& p : match.Players()) aliveAllWindow[p->mHandle] = p->mAlive;
        for (int t = 0; t < 125; ++t) {  // 5 s
            w.Tick(kTickSeconds);
            now += kTickSeconds;
            for (const auto& msg : w.out.Of(kA)) {
                if (msg.icmd() == GSProto::CMD_BULLET_APPEAR) ++bulletsFromBots;
                if (msg.icmd() == GSProto::CMD_DEATH) diedAt[msg.scdeath().entityhandle()] = now;
                if (msg.icmd() == GSProto::CMD_RELIVE) {
                    const int32_t h = msg.screlive().playerinfo().entityhandle();
                    if (diedAt.contains(h) && now - diedAt[h] < kReliveGraceSeconds - 1) ++revivedInTime;
                }
            }
            w.out.Clear();
            for (const auto& p : match.Players()) {
                aliveAllWindow[p->mHandle] = aliveAllWindow[p->mHandle] && p->mAlive;
                if (!p->mIsBot || !p->mAlive) continue;
                travelled[p->mHandle] += glm::length(p->mPos - lastPos[p->mHandle]);
                lastPos[p->mHandle] = p->mPos;
                ASSERT_TRUE(w.arena.Inside(p->mPos)) << p->mNickName;
                for (const Shape& s : w.arena.Obstacles()) {
                    // Pushed out as clients are: never deep inside anything.
                    ASSERT_FALSE(OverlapsSphere(s, p->mPos, kTankRadius * 0.25f)) << p->mNickName;
                }
            }
        }
        for (const auto& p : match.Players()) {
            if (p->mIsBot && aliveAllWindow[p->mHandle]) {
                EXPECT_GT(travelled[p->mHandle], 10.0f) << p->mNickName << " stuck in window " << window;
            }
        }
    }
    EXPECT_GT(bulletsFromBots, 20);
    EXPECT_GT(revivedInTime, 0);
}

TEST(Match, HuntingBotsHitOnlyThePeoplesTanks) {
    World w({.mBots = 4, .mMatchSeconds = 600, .mBotsHuntHumans = true}, ShippedArena());
    const int32_t human = w.JoinAs(kA, "target").mHandle;
    int hitsOnHuman = 0, deathsOfHuman = 0;
    for (int t = 0; t < 750; ++t) {  // 30 s
        w.Tick(kTickSeconds);
        for (const auto& msg : w.out.Of(kA)) {
            if (msg.icmd() == GSProto::CMD_BULLET_DISAPPEAR) {
                for (const auto& hit : msg.scbulletdisappear().szhitlist()) {
                    EXPECT_TRUE(hit.targethandle() == 0 || hit.targethandle() == human) << hit.targethandle();
                    if (hit.targethandle() == human) ++hitsOnHuman;
                }
            }
            if (msg.icmd() == GSProto::CMD_DEATH) {
                EXPECT_EQ(msg.scdeath().entityhandle(), human);
                ++deathsOfHuman;
            }
        }
        w.out.Clear();
    }
    EXPECT_GE(hitsOnHuman, 3);
    EXPECT_GE(deathsOfHuman, 1);
}

// What a newcomer meets with the default setup of ./tankbattle play (five
// bots of normal skill): never destroyed within the first 3 s after joining
// or after coming back, over several seeds, asking to come back as soon as
// it may (the revive button).
TEST(Bots, AnIdleNewcomerSurvivesItsFirstSecondsAfterJoiningAndEachRevive) {
    int deaths = 0;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        World w({.mBots = 5, .mMatchSeconds = 600}, ShippedArena(), seed);
        Player& me = w.JoinAs(kA, "newcomer");
        double now = 0.0, spawnedAt = 0.0;
        for (int t = 0; t < 1500; ++t) {  // 60 s
            w.Tick(kTickSeconds);
            now += kTickSeconds;
            for (const auto& msg : w.out.Of(kA)) {
                if (msg.icmd() == GSProto::CMD_DEATH && msg.scdeath().entityhandle() == me.mHandle) {
                    ++deaths;
                    EXPECT_GE(now - spawnedAt, 3.0) << "seed " << seed << ", destroyed at " << now;
                }
                if (msg.icmd() == GSProto::CMD_RELIVE && msg.screlive().playerinfo().entityhandle() == me.mHandle) {
                    spawnedAt = now;
                }
            }
            w.out.Clear();
            if (!me.mAlive) w.Send(kA, Bodiless(GSProto::CMD_RELIVE));
        }
    }
    std::cout << "an idle newcomer was destroyed " << deaths << " times in 6 minutes\n";
}

// A player who only stands, turns its gun to the nearest bot and fires
// once a second beats easy bots at least once in a minute, and a bot that
// fires at a protected tank's spawn does not hurt it.
TEST(Bots, ASimpleScriptScoresAgainstEasyBots) {
    World w({.mBots = 4, .mMatchSeconds = 600, .mBotSkill = BotSkill::Easy}, ShippedArena(), 3);
    Player& me = w.JoinAs(kA, "script");
    Match& match = *w.lobby.MatchOf(kA);
    float ts = 0.0f;
    double nextShot = 0.0, now = 0.0;
    for (int t = 0; t < 1500 && me.mKillCount == 0; ++t) {
        w.Tick(kTickSeconds);
        now += kTickSeconds;
        w.out.Clear();
        if (!me.mAlive) {
            w.Send(kA, Bodiless(GSProto::CMD_RELIVE));
            continue;
        }
        const Player* nearest = nullptr;
        for (const auto& p : match.Players()) {
            if (p.get() == &me || !p->mAlive) continue;
            if (!nearest || glm::length(p->mPos - me.mPos) < glm::length(nearest->mPos - me.mPos)) nearest = p.get();
        }
        if (!nearest) continue;
        ts += static_cast<float>(kTickSeconds);
        const bool fire = now >= nextShot;
        if (fire) nextShot = now + 1.0;
        w.Send(kA, Move(ts, me.mPos, 0.0f, 0.0f, fire,
                              std::atan2(nearest->mPos.z - me.mPos.z, nearest->mPos.x - me.mPos.x)));
    }
    std::cout << "the script: " << me.mKillCount << " kills, " << me.mDeathCount << " deaths after " << now << " s\n";
    EXPECT_GE(me.mKillCount, 1);
}

TEST(Bots, SpawnProtectionLetsBulletsPassUntilItEndsOrTheTankFires) {
    World w({.mMatchSeconds = 600}, SmallArena());
    Player& alice = w.JoinAs(kA, "alice");
    Player& bob = w.JoinAs(kB, "bob");
    const float aim = std::atan2(bob.mPos.z - alice.mPos.z, bob.mPos.x - alice.mPos.x);
    float ts = 0.0f;
    auto fire = [&] {
        ts += 0.02f;
        w.Send(kA, Move(ts, alice.mPos, 0.0f, 0.0f, true, aim));
    };
    fire();  // alice gives up her own protection; bob still has his
    w.Tick(1.0);
    EXPECT_EQ(bob.mHP, kMaxHP) << "passed through";
    w.Tick(kSpawnProtectionSeconds);
    fire();
    w.Tick(1.0);
    EXPECT_EQ(bob.mHP, kMaxHP - kBulletDamage) << "his protection is over";
    // Another newcomer, still protected, fires and can then be hit.
    Player& carol = w.JoinAs(kC, "carol");
    w.Send(kC, Move(0.02f, carol.mPos, 0.0f, 0.0f, true, 0.0f));
    EXPECT_FALSE(carol.IsProtected(w.lobby.MatchOf(kC)->Now()));
}

}  // namespace
}  // namespace servertest
