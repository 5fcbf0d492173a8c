// Replay of remote tanks: interpolation over each move's duration, the
// catch-up rates, zero-length moves and the moves the server gets wrong.

#include <gtest/gtest.h>

#include <limits>

#include "movement/remote_replay.h"

namespace movementtest {

using namespace movement;

namespace {

using engine::Vector3;

RemoteReplay::Move To(Vector3 pos, float dt, float rotation = 0.0f) {
    return RemoteReplay::Move{.pos = pos, .deltaTime = dt, .rotation = rotation, .shootRotation = rotation * 2.0f};
}

// A server's write every `every` seconds carrying that long of a tank
// driving along +X, each write `late(i)` seconds late, replayed in frames of
// `frame` seconds for `seconds`. Counts the frames in which the tank stood
// still and those in which it ran visibly faster than it drove (the gentle
// drain of a lasting lag is not that).
struct Stream {
    float every = 0.04f;
    float frame = 1.0f / 60.0f;
    float seconds = 6.0f;
    float (*late)(int) = [](int) { return 0.0f; };

    struct Seen {
        int stalls = 0;
        int hurried = 0;
        float lagAtEnd = 0.0f;
        float backlogAtEnd = 0.0f;
    };
    Seen Run(RemoteReplay& replay, float warmUp = 1.5f) const {
        Seen seen;
        Vector3 pos{0.0f};
        int sent = 0;
        float x = 0.0f;
        for (float now = 0.0f; now < seconds; now += frame) {
            while (sent * every + late(sent) <= now) {
                x += kMoveSpeed * every;
                replay.Add(To({x, 0, 0}, every));
                ++sent;
            }
            const Vector3 from = pos;
            if (auto pose = replay.Step(frame, pos)) pos = pose->position;
            if (now < warmUp) continue;
            const float speed = (pos.x - from.x) / frame;
            if (speed < 0.5f * kMoveSpeed) ++seen.stalls;
            if (speed > 1.5f * kMoveSpeed) ++seen.hurried;
        }
        seen.lagAtEnd = replay.Lag();
        seen.backlogAtEnd = replay.Backlog();
        return seen;
    }
    static constexpr float kMoveSpeed = 4.0f;
};

TEST(RemoteReplayTest, CatchUpRatesFollowTheLagThatPersists) {
    struct Case {
        float lag;
        float rate;
    };
    for (const Case& c : {Case{0.0f, 1}, Case{0.001f, 1.1f}, Case{0.1f, 1.1f}, Case{0.11f, 2}, Case{0.5f, 2}, Case{0.6f, 3},
                          Case{1.0f, 3}, Case{1.01f, 4}, Case{50.0f, 4}}) {
        EXPECT_EQ(RemoteReplay::CatchUpRate(c.lag), c.rate) << c.lag;
    }

    // 2 s of moves let go at once (a stall) count as lag at once: 4x, once
    // the start's wait is over.
    RemoteReplay replay;
    for (int i = 0; i < 20; ++i) replay.Add(To({static_cast<float>(i + 1), 0, 0}, 0.1f));
    EXPECT_FALSE(replay.Step(RemoteReplay::kFirstAllowance, Vector3{0.0f}));
    const auto pose = replay.Step(0.02f, Vector3{0.0f});
    ASSERT_TRUE(pose);
    EXPECT_NEAR(replay.PassTime(), 0.08f, 1e-6f);
    EXPECT_NEAR(pose->position.x, 0.8f, 1e-5f);
}

TEST(RemoteReplayTest, TheBacklogBetweenTwoWritesIsNotHurriedThrough) {
    // Writes of one and of two server ticks, on time or a little early and
    // late: the tank drives on at its own pace, without stops.
    struct Case {
        float every;
        float (*late)(int);
    };
    const Case cases[] = {
        {0.04f, [](int) { return 0.0f; }},
        {0.08f, [](int) { return 0.0f; }},
        {0.04f, [](int i) { return 0.045f * static_cast<float>((i * 7919) % 11) / 10.0f; }},
        {0.08f, [](int i) { return 0.045f * static_cast<float>((i * 7919) % 11) / 10.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.every);
        RemoteReplay replay;
        const Stream::Seen seen = Stream{.every = c.every, .late = c.late}.Run(replay);
        EXPECT_EQ(seen.hurried, 0);
        EXPECT_LE(seen.stalls, 3);
        EXPECT_LE(seen.backlogAtEnd, c.every + 0.045f + 0.03f);
    }
}

TEST(RemoteReplayTest, LagThatPersistsDrainsWhileMovesKeepComing) {
    // A stall left 0.3 s behind, then the server goes on sending a tick's
    // move every tick: the lag must not stay for good.
    RemoteReplay replay;
    for (int i = 0; i < 8; ++i) replay.Add(To({0.16f * static_cast<float>(i + 1), 0, 0}, 0.04f));
    Vector3 pos{0.0f};
    float x = 0.16f * 8;
    for (int frame = 0; frame < 150; ++frame) {  // 3 s of 20 ms frames
        if (frame % 2 == 0) {
            x += 0.16f;
            replay.Add(To({x, 0, 0}, 0.04f));
        }
        if (auto pose = replay.Step(0.02f, pos)) pos = pose->position;
    }
    EXPECT_LE(replay.Backlog(), 0.04f + 0.02f + 1e-4f);
    EXPECT_EQ(replay.Lag(), 0.0f);
}

TEST(RemoteReplayTest, AStallsBacklogDrainsInAboutASecond) {
    // Writes every tick, then 2 s of them at once, then every tick again.
    RemoteReplay replay;
    Vector3 pos{0.0f};
    float x = 0.0f;
    auto add = [&] {
        x += 0.16f;
        replay.Add(To({x, 0, 0}, 0.04f));
    };
    const float frame = 1.0f / 60.0f;
    float next = 0.0f, drainedAfter = -1.0f;
    for (float now = 0.0f; now < 8.0f; now += frame) {
        if (now >= 3.0f && now < 3.0f + frame) {
            for (int i = 0; i < 50; ++i) add();
            next = now + 0.04f;
        }
        while (next <= now && !(now > 1.0f && now < 3.0f)) {
            add();
            next += 0.04f;
        }
        if (now > 1.0f && now < 3.0f) next = now;
        if (auto pose = replay.Step(frame, pos)) pos = pose->position;
        if (now > 3.1f && drainedAfter < 0.0f && replay.Backlog() <= 0.1f) drainedAfter = now - 3.0f;
    }
    EXPECT_GT(drainedAfter, 0.0f);
    EXPECT_LE(drainedAfter, 1.2f);
}

TEST(RemoteReplayTest, EachMoveRunsFromWhereTheTankStoodToItsEndPosition) {
    RemoteReplay replay;
    EXPECT_FALSE(replay.Step(0.02f, Vector3{0.0f}));  // idle

    // Starting off, the tank waits the jitter allowance (of a link it has
    // not seen yet) and then runs.
    replay.Add(To({1, 0, 0}, 0.04f, 0.5f));
    EXPECT_FALSE(replay.Step(RemoteReplay::kFirstAllowance, Vector3{0.0f}));
    auto pose = replay.Step(0.02f, Vector3{0.0f});
    ASSERT_TRUE(pose);
    EXPECT_NEAR(pose->position.x, 0.5f, 1e-6f);
    EXPECT_EQ(pose->rotation, 0.5f);
    EXPECT_EQ(pose->shootRotation, 1.0f);
    pose = replay.Step(0.02f, pose->position);
    ASSERT_TRUE(pose);
    EXPECT_NEAR(pose->position.x, 1.0f, 1e-6f);
    EXPECT_FALSE(replay.HasCurrent());
    EXPECT_NEAR(replay.PassTime(), 0.0f, 1e-6f);
    EXPECT_FALSE(replay.Step(0.05f, pose->position));

    // Several short moves end within one frame; the left-over time carries
    // on. They come soon after the last: a late batch, no wait to start.
    replay.Add(To({1, 0, 1}, 0.01f));
    replay.Add(To({1, 0, 2}, 0.01f));
    replay.Add(To({1, 0, 3}, 0.04f));
    pose = replay.Step(0.04f, pose->position);  // a batch's backlog: 1x
    ASSERT_TRUE(pose);
    EXPECT_NEAR(pose->position.z, 2.5f, 1e-5f);
    EXPECT_TRUE(replay.HasCurrent());
}

TEST(RemoteReplayTest, AMoveOfZeroDurationPlacesTheTankAtOnce) {
    RemoteReplay replay;
    replay.Add(To({4, 0, -2}, 0.0f, 1.0f));
    const auto pose = replay.Step(0.0f, Vector3{0.0f});
    ASSERT_TRUE(pose);
    EXPECT_EQ(pose->position, Vector3(4, 0, -2));
    EXPECT_FALSE(replay.HasCurrent());
}

TEST(RemoteReplayTest, ServerMovesAreCheckedOnTheWayIn) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto item = [](float dt) {
        GSProto::ReplicateMoveItem it;
        it.set_entityhandle(7);
        it.set_deltatime(dt);
        it.mutable_pos()->set_x(1);
        it.mutable_pos()->set_y(0);
        it.mutable_pos()->set_z(2);
        return it;
    };
    RemoteReplay::Refusal why = RemoteReplay::Refusal::None;

    GSProto::ReplicateMoveItem noPos = item(0.1f);
    noPos.clear_pos();
    EXPECT_FALSE(RemoteReplay::FromItem(noPos, &why));
    EXPECT_EQ(why, RemoteReplay::Refusal::NoPosition);

    for (auto bad : {+[](GSProto::ReplicateMoveItem& i) { i.mutable_pos()->set_x(std::numeric_limits<float>::quiet_NaN()); },
                     +[](GSProto::ReplicateMoveItem& i) { i.set_rotation(std::numeric_limits<float>::infinity()); },
                     +[](GSProto::ReplicateMoveItem& i) { i.set_shootrotation(-std::numeric_limits<float>::infinity()); }}) {
        GSProto::ReplicateMoveItem it = item(0.1f);
        bad(it);
        EXPECT_FALSE(RemoteReplay::FromItem(it, &why));
        EXPECT_EQ(why, RemoteReplay::Refusal::NotFinite);
    }
    EXPECT_FALSE(RemoteReplay::FromItem(item(nan)));
    EXPECT_FALSE(RemoteReplay::FromItem(item(inf)));

    // A negative duration counts as 0, a huge one as the longest a move may take.
    EXPECT_EQ(RemoteReplay::FromItem(item(-3.0f))->deltaTime, 0.0f);
    EXPECT_EQ(RemoteReplay::FromItem(item(1e30f))->deltaTime, RemoteReplay::kMaxMoveSeconds);
    const auto ok = RemoteReplay::FromItem(item(0.1f), &why);
    ASSERT_TRUE(ok);
    EXPECT_EQ(why, RemoteReplay::Refusal::None);
    EXPECT_EQ(ok->pos, Vector3(1, 0, 2));
}

TEST(RemoteReplayTest, AHugeMoveCannotStallTheReplayBehindIt) {
    GSProto::ReplicateMoveItem huge;
    huge.set_entityhandle(1);
    huge.set_deltatime(1e9f);
    huge.mutable_pos()->set_x(1);
    huge.mutable_pos()->set_y(0);
    huge.mutable_pos()->set_z(0);
    RemoteReplay replay;
    replay.Add(*RemoteReplay::FromItem(huge));
    replay.Add(To({2, 0, 0}, 0.02f));
    Vector3 at{0.0f};
    for (int i = 0; i < 70; ++i) {  // a little over the longest move
        if (auto pose = replay.Step(1.0f / 60.0f, at)) at = pose->position;
    }
    EXPECT_NEAR(at.x, 2.0f, 1e-5f);
    EXPECT_FALSE(replay.HasCurrent());
}

TEST(RemoteReplayTest, ClearDropsQueueCurrentMoveAndClock) {
    RemoteReplay replay;
    replay.Add(To({1, 0, 0}, 1.0f));
    replay.Add(To({2, 0, 0}, 1.0f));
    replay.Step(0.1f, Vector3{0.0f});
    replay.Clear();
    EXPECT_EQ(replay.QueuedCount(), 0u);
    EXPECT_EQ(replay.QueuedSeconds(), 0.0f);
    EXPECT_FALSE(replay.HasCurrent());
    EXPECT_EQ(replay.PassTime(), 0.0f);
    EXPECT_FALSE(replay.Step(0.1f, Vector3{0.0f}));
}

// A server that floods moves (long ones, or many of no duration) cannot make
// a tank replay minutes behind: the backlog is cut, the tank snaps to where
// the dropped moves end and replays only the newest.
TEST(RemoteReplayTest, ABacklogOfSecondsIsCutToItsNewestMoves) {
    struct Case {
        float dt;
        int count;
    };
    for (const Case c : {Case{0.1f, 31}, Case{0.0f, 513}}) {
        SCOPED_TRACE(c.count);
        RemoteReplay replay;
        bool cut = false;
        for (int i = 1; i <= c.count; ++i) cut = replay.Add(To({static_cast<float>(i), 0, 0}, c.dt)) || cut;
        ASSERT_TRUE(cut);
        EXPECT_LE(replay.QueuedSeconds(), RemoteReplay::kKeepSeconds + 1e-4f);
        EXPECT_LE(replay.QueuedCount(), RemoteReplay::kKeepMoves);
        const float firstKept = static_cast<float>(c.count) - static_cast<float>(replay.QueuedCount()) + 1;
        // The first step snaps at least to the end of the last dropped move.
        auto pose = replay.Step(0.0f, Vector3{0.0f});
        ASSERT_TRUE(pose);
        EXPECT_GE(pose->position.x, firstKept - 1);
        Vector3 at = pose->position;
        for (int i = 0; i < 60; ++i) {
            if ((pose = replay.Step(0.02f, at))) at = pose->position;
        }
        EXPECT_FLOAT_EQ(at.x, static_cast<float>(c.count));
    }
    // Up to the bound nothing is dropped.
    RemoteReplay replay;
    bool cut = false;
    for (int i = 0; i < 29; ++i) cut = replay.Add(To({1, 0, 0}, 0.1f)) || cut;
    EXPECT_FALSE(cut);
    EXPECT_EQ(replay.QueuedCount(), 29u);
}

}  // namespace
}  // namespace movementtest
