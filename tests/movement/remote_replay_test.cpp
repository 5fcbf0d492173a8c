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

TEST(RemoteReplayTest, CatchUpRatesFollowTheQueuedSeconds) {
    struct Case {
        float queued;
        float rate;
    };
    for (const Case& c : {Case{0.0f, 1}, Case{0.04f, 1}, Case{0.041f, 1.1f}, Case{0.1f, 1.1f}, Case{0.11f, 2}, Case{0.5f, 2}, Case{0.6f, 3}, Case{1.0f, 3},
                          Case{1.01f, 4}, Case{50.0f, 4}}) {
        EXPECT_EQ(RemoteReplay::CatchUpRate(c.queued), c.rate) << c.queued;
    }

    // 0.6 s of moves queued: the clock runs at 3x.
    RemoteReplay replay;
    for (int i = 0; i < 6; ++i) replay.Add(To({1, 0, 0}, 0.1f));
    const auto pose = replay.Step(0.02f, Vector3{0.0f});
    ASSERT_TRUE(pose);
    EXPECT_NEAR(replay.PassTime(), 0.06f, 1e-6f);
    EXPECT_NEAR(pose->position.x, 0.6f, 1e-6f);
    // Behind the current move now 0.5 s: 2x.
    replay.Step(0.01f, pose->position);
    EXPECT_NEAR(replay.PassTime(), 0.08f, 1e-6f);
}

TEST(RemoteReplayTest, ABacklogUnderATenthDrainsWhileMovesKeepComing) {
    // A stall left 0.08 s behind the current move; the server goes on sending
    // a tick's move every tick. The lag must not stay for good.
    RemoteReplay replay;
    Vector3 pos{0.0f};
    for (int i = 0; i < 3; ++i) replay.Add(To({static_cast<float>(i), 0, 0}, 0.04f));
    int x = 3;
    for (int frame = 0; frame < 100; ++frame) {  // 2 s of 20 ms frames
        if (frame % 2 == 0) replay.Add(To({static_cast<float>(x++), 0, 0}, 0.04f));
        if (auto pose = replay.Step(0.02f, pos)) pos = pose->position;
    }
    EXPECT_LE(replay.QueuedSeconds(), 0.04f + 1e-4f);
}

TEST(RemoteReplayTest, EachMoveRunsFromWhereTheTankStoodToItsEndPosition) {
    RemoteReplay replay;
    EXPECT_FALSE(replay.Step(0.02f, Vector3{0.0f}));  // idle

    replay.Add(To({1, 0, 0}, 0.04f, 0.5f));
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

    // Several short moves end within one frame; the left-over time carries on.
    replay.Add(To({1, 0, 1}, 0.01f));
    replay.Add(To({1, 0, 2}, 0.01f));
    replay.Add(To({1, 0, 3}, 0.04f));
    pose = replay.Step(0.04f, pose->position);  // 0.06 s queued: 1.1x
    ASSERT_TRUE(pose);
    EXPECT_NEAR(pose->position.z, 2.6f, 1e-5f);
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
        for (int i = 0; i < 60 && (pose = replay.Step(0.02f, at)); ++i) at = pose->position;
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
