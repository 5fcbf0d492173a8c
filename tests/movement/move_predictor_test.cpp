// The local tank's prediction: angles, the move clock, one move per frame,
// release of acknowledged moves, snap and replay, refused acknowledgements
// and the reuse of waiting records once all of them wait.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include "engine/core/log.h"
#include "engine/math/rotation.h"
#include "movement/move_angle.h"
#include "movement/move_predictor.h"

namespace movementtest {

using namespace movement;

namespace {

using engine::Vector2;
using engine::Vector3;

// A tank without an engine: a position, the headings it was given, the
// messages it sent and an optional push-out rule.
class FakeBody : public IMoveBody {
public:
    Vector3 pos{0.0f};
    // Headings are kept in call order, so a test can tell a snap to the server's heading from the
    // replays that follow it.
    std::vector<float> hull, gun;
    std::vector<GSProto::CSMessage> sent;
    // Maps a position to the corrected one. When empty, PushOut leaves the position alone but is
    // still counted.
    std::function<Vector3(Vector3)> pushOut;
    int pushOuts = 0;

    Vector3 Position() const override { return pos; }
    void SetPosition(Vector3 p) override { pos = p; }
    void PushOut() override {
        ++pushOuts;
        if (pushOut) pos = pushOut(pos);
    }
    void SetRotaion(float a) override { hull.push_back(a); }
    void SetGunRotaion(float a) override { gun.push_back(a); }
    // Stores a copy, so each entry keeps the move as it was at the time of sending.
    void SendMove(GSProto::CSMessage& msg) override { sent.push_back(msg); }
};

// With good false this is a rejection that carries no server position, which SetServerMove
// refuses; Reject builds the usable kind. The time stamp is what ties an answer to a waiting move.
MovePredictor::ServerMovePtr Ack(bool good, float timeStamp) {
    auto ack = std::make_shared<GSProto::CMD_MOVE_SC>();
    ack->set_backgood(good);
    ack->set_timestamp(timeStamp);
    return ack;
}

MovePredictor::ServerMovePtr Reject(float timeStamp, Vector3 at, float rotation) {
    auto ack = Ack(false, timeStamp);
    ack->mutable_serverpos()->set_x(at.x);
    ack->mutable_serverpos()->set_y(at.y);
    ack->mutable_serverpos()->set_z(at.z);
    ack->set_serverrotation(rotation);
    return ack;
}

class MovePredictorTest : public ::testing::Test {
protected:
    // The predictor starts without records, and a move needs one to wait in for its
    // acknowledgement, so they are created before any step.
    void SetUp() override { predictor.CreateRecords(); }

    // Moves along +X for `n` frames of dt.
    void MoveFrames(int n, float dt = 0.02f) {
        // The direction stays held after the loop. A test that wants its next LocalStep to add no
        // move must call SetTankMoveEnd first. At speed 4, each default frame covers 4 * 0.02 =
        // 0.08.
        predictor.SetTankMove({1.0f, 0.0f});
        for (int i = 0; i < n; ++i) predictor.LocalStep(dt, body);
    }

    MovePredictor predictor;
    FakeBody body;
};

TEST(MoveAngleTest, InputDirectionsBecomeAnglesWithTheHalfTurnPositive) {
    struct Case {
        Vector2 dir;
        float angle;
    };
    // A plain atan2 gives -pi for (-1, -0.0), so that case checks that both signs of zero end at
    // +pi. No direction at all gives 0.
    for (const Case& c : {Case{{1, 0}, 0.0f}, Case{{0, 1}, 1.5707964f}, Case{{-1, 0}, engine::kPi},
                          Case{{-1, -0.0f}, engine::kPi}, Case{{0, -1}, -1.5707964f}, Case{{0, 0}, 0.0f}}) {
        EXPECT_EQ(MoveAngle(c.dir), c.angle) << c.dir.x << "," << c.dir.y;
    }
    EXPECT_NEAR(MoveAngle({-0.6f, -0.8f}), -2.2142975f, 1e-6f);
    // Going from direction to angle and back puts the input's y on the world's z axis.
    const Vector3 d = MoveDirection(MoveAngle({0.6f, -0.8f}));
    EXPECT_NEAR(d.x, 0.6f, 1e-6f);
    EXPECT_NEAR(d.z, -0.8f, 1e-6f);
}

TEST_F(MovePredictorTest, NoInputAndNoShotMakesNoMove) {
    predictor.LocalStep(0.02f, body);
    predictor.SetTankMove({1.0f, 0.0f});
    // Input is read at the step, not when it is set: a push let go before the next LocalStep
    // leaves no move and does not advance the clock.
    predictor.SetTankMoveEnd();
    predictor.LocalStep(0.02f, body);
    EXPECT_TRUE(body.sent.empty());
    EXPECT_EQ(predictor.TimeStamp(), 0.0f);
    EXPECT_EQ(predictor.Moves().WaitingCount(), 0u);
}

TEST_F(MovePredictorTest, AMoveIsAppliedKeptAndSentAtOnce) {
    predictor.SetTankMove({0.0f, 1.0f});
    predictor.SetTankAttackMove({-1.0f, 0.0f});
    predictor.LocalStep(0.02f, body);

    EXPECT_NEAR(body.pos.z, 0.08f, 1e-6f);
    EXPECT_NEAR(body.pos.x, 0.0f, 1e-6f);
    EXPECT_EQ(body.pushOuts, 1);
    ASSERT_EQ(body.hull.size(), 1u);
    // The body is given the negated angle, while the message further down carries the angle
    // itself: -1.5707964 here and 1.5707964 there. The gun follows the same rule.
    EXPECT_EQ(body.hull[0], -1.5707964f);
    EXPECT_EQ(body.gun[0], -engine::kPi);

    ASSERT_EQ(body.sent.size(), 1u);
    const GSProto::CSMessage& msg = body.sent[0];
    EXPECT_EQ(msg.icmd(), GSProto::CMD_MOVE);
    ASSERT_EQ(msg.move().szmovelist_size(), 1);
    const GSProto::MoveSave& m = msg.move().szmovelist(0);
    // The clock advances before the move is stamped, so the first move carries 0.02 rather than 0.
    EXPECT_EQ(m.timestamp(), 0.02f);
    EXPECT_EQ(m.speed(), 4.0f);
    EXPECT_EQ(m.rotation(), 1.5707964f);
    EXPECT_EQ(m.shootrotation(), engine::kPi);
    EXPECT_FALSE(m.bfire());
    EXPECT_EQ(m.resultpos().z(), body.pos.z);
    EXPECT_EQ(predictor.Moves().WaitingCount(), 1u);
}

TEST_F(MovePredictorTest, AShotWhileStandingIsOneMoveOfSpeedZeroKeepingTheHeading) {
    MoveFrames(1);
    predictor.SetTankMoveEnd();
    body.sent.clear();
    predictor.Fire();
    // The first step uses up the shot. The second has neither input nor shot, so it must send
    // nothing.
    predictor.LocalStep(0.02f, body);
    predictor.LocalStep(0.02f, body);
    ASSERT_EQ(body.sent.size(), 1u);
    const GSProto::MoveSave& m = body.sent[0].move().szmovelist(0);
    EXPECT_EQ(m.speed(), 0.0f);
    EXPECT_TRUE(m.bfire());
    EXPECT_EQ(m.rotation(), 0.0f);  // the last direction given
    EXPECT_NEAR(body.pos.x, 0.08f, 1e-6f);
}

TEST_F(MovePredictorTest, TheMoveClockIsTheFloatSumOfTheMovesFrameTimes) {
    MoveFrames(1, 0.02f);
    predictor.SetTankMoveEnd();
    predictor.LocalStep(0.5f, body);  // idle: the clock stands
    MoveFrames(2, 0.0166f);
    float expected = 0.0f;
    // Added one by one in float, in the same order as the predictor does, because the comparison
    // is exact and 0.02 + 2 * 0.0166 could round differently.
    for (float dt : {0.02f, 0.0166f, 0.0166f}) expected += dt;
    EXPECT_EQ(predictor.TimeStamp(), expected);
    EXPECT_EQ(body.sent.back().move().szmovelist(0).timestamp(), expected);
}

TEST_F(MovePredictorTest, AnAcknowledgementReleasesItsMoveAndAllOlderOnes) {
    MoveFrames(5);
    const Vector3 before = body.pos;
    // Index 0 is the oldest waiting move, so index 2 is the third of the five.
    const float third = predictor.Moves().Waiting(2).saveData.timestamp();
    const std::size_t freeBefore = predictor.Moves().FreeCount();
    ASSERT_TRUE(predictor.SetServerMove(Ack(true, third)));
    // The match is looked up as soon as the answer is set, but nothing is released until the next
    // LocalStep.
    EXPECT_EQ(predictor.getServerMoveIndex(), 2);
    predictor.SetTankMoveEnd();
    // Answers are handled even in a frame without input. Ending the move first keeps this step
    // from adding a sixth one, which would upset the counts below.
    predictor.LocalStep(0.02f, body);

    EXPECT_EQ(predictor.Moves().WaitingCount(), 2u);
    // Moves 0, 1 and 2 return to the free records, which leaves 5 - 3 = 2 waiting.
    EXPECT_EQ(predictor.Moves().FreeCount(), freeBefore + 3);
    EXPECT_EQ(body.pos, before);
    EXPECT_EQ(predictor.ServerMove(), nullptr);  // used once
    EXPECT_EQ(predictor.getServerMoveIndex(), -1);
}

TEST_F(MovePredictorTest, ARejectionSnapsToTheServerAndReplaysTheMovesStillWaiting) {
    // A wall at x = 10.1 that every applied move is pushed back from.
    body.pushOut = [](Vector3 p) { return Vector3{std::min(p.x, 10.1f), p.y, p.z}; };
    // These moves run from x = 0 to 0.4, well short of the wall, so only the replay can touch it.
    MoveFrames(5);
    const float third = predictor.Moves().Waiting(2).saveData.timestamp();
    const float fifthResult = predictor.Moves().Waiting(4).saveData.resultpos().x();
    // Cleared so that only the calls made while handling the rejection are counted.
    body.hull.clear();
    body.pushOuts = 0;
    predictor.SetServerMove(Reject(third, {10.0f, 0.5f, 3.0f}, 0.25f));
    predictor.SetTankMoveEnd();
    predictor.LocalStep(0.02f, body);

    // Two moves of 0.08 from (10, 0.5, 3), the second stopped by the wall.
    EXPECT_NEAR(body.pos.x, 10.1f, 1e-6f);
    EXPECT_EQ(body.pos.y, 0.5f);
    EXPECT_EQ(body.pos.z, 3.0f);
    // One push-out for each replayed move; the snap to the server's position has none of its own.
    EXPECT_EQ(body.pushOuts, 2);
    // The server's heading is passed on without negation. The replays give -0.0 for their angle of
    // 0, though float comparison does not tell it from 0.0.
    EXPECT_EQ(body.hull, (std::vector<float>{0.25f, -0.0f, -0.0f}));  // server heading as it is, then the replays'
    EXPECT_EQ(predictor.Moves().WaitingCount(), 2u);
    // The records keep the result they were sent with.
    EXPECT_EQ(predictor.Moves().Waiting(1).saveData.resultpos().x(), fifthResult);
}

TEST_F(MovePredictorTest, AnAcknowledgementMatchingNoMoveReleasesNothing) {
    MoveFrames(3);
    predictor.SetTankMoveEnd();
    // No move has this stamp, as the clock has only reached about 0.06. Releasing everything older
    // than the stamp would wrongly empty the queue.
    predictor.SetServerMove(Ack(true, 123.0f));
    predictor.LocalStep(0.02f, body);
    EXPECT_EQ(predictor.Moves().WaitingCount(), 3u);

    // A rejection still snaps and replays all of them.
    predictor.SetServerMove(Reject(123.0f, {1.0f, 0.0f, 0.0f}, 0.0f));
    predictor.LocalStep(0.02f, body);
    EXPECT_EQ(predictor.Moves().WaitingCount(), 3u);
    // All three moves are replayed from the server's x of 1: 1 + 3 * 0.08 = 1.24.
    EXPECT_NEAR(body.pos.x, 1.24f, 1e-5f);
}

TEST_F(MovePredictorTest, OnlyTheLastAcknowledgementOfAFrameCounts) {
    MoveFrames(4);
    // This rejection would throw the tank to (5, 0, 5). The acknowledgement set after it takes its
    // place before any step, so the snap never happens.
    predictor.SetServerMove(Reject(predictor.Moves().Waiting(0).saveData.timestamp(), {5, 0, 5}, 0));
    predictor.SetServerMove(Ack(true, predictor.Moves().Waiting(2).saveData.timestamp()));
    const Vector3 before = body.pos;
    predictor.SetTankMoveEnd();
    predictor.LocalStep(0.02f, body);
    EXPECT_EQ(body.pos, before);
    // The acknowledgement of index 2 releases three of the four moves, including the one whose
    // rejection was replaced.
    EXPECT_EQ(predictor.Moves().WaitingCount(), 1u);
}

TEST_F(MovePredictorTest, UnusableAcknowledgementsAreRefusedAndLoggedOnce) {
    engine::Log::Capture log;
    MoveFrames(3);
    const float first = predictor.Moves().Waiting(0).saveData.timestamp();
    // A usable answer is pending first, so the test can show that the refused ones do not
    // overwrite it.
    ASSERT_TRUE(predictor.SetServerMove(Ack(true, first)));

    EXPECT_FALSE(predictor.SetServerMove(Ack(false, first)));  // a rejection without serverPos
    EXPECT_FALSE(predictor.SetServerMove(Ack(false, first)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A bad position and a bad heading are both refused, but they share one kind of log line,
    // which is written once for the two.
    EXPECT_FALSE(predictor.SetServerMove(Reject(first, {nan, 0, 0}, 0)));
    EXPECT_FALSE(predictor.SetServerMove(Reject(first, {0, 0, 0}, inf)));
    EXPECT_FALSE(predictor.SetServerMove(nullptr));
    EXPECT_EQ(log.Count("without serverPos"), 1u);
    EXPECT_EQ(log.Count("NaN or infinite"), 1u);

    // The good acknowledgement still stands and the tank does not move.
    const Vector3 before = body.pos;
    predictor.SetTankMoveEnd();
    predictor.LocalStep(0.02f, body);
    EXPECT_EQ(body.pos, before);
    EXPECT_EQ(predictor.Moves().WaitingCount(), 2u);
}

TEST(LocalMoveQueueTest, WhenEveryRecordWaitsTheOldestIsReusedAndTheQueueNeverGrows) {
    engine::Log::Capture log;
    MovePredictor predictor;
    FakeBody body;
    predictor.CreateRecords();
    predictor.SetTankMove({1.0f, 0.0f});
    // Three steps more than the 800 records. Each of those three gives up the oldest waiting move,
    // yet the log gets one line for the whole run, not one for each reuse.
    for (int i = 0; i < 803; ++i) predictor.LocalStep(0.01f, body);
    // A reference, so the checks further down see the queue as it stands after the later steps.
    const LocalMoveQueue& moves = predictor.Moves();
    EXPECT_EQ(moves.WaitingCount(), LocalMoveQueue::kRecordCount);
    EXPECT_EQ(moves.FreeCount(), 0u);
    EXPECT_EQ(moves.ReusedCount(), 3u);
    EXPECT_EQ(log.Count("reusing the oldest"), 1u);
    EXPECT_EQ(body.sent.size(), 803u);
    // Oldest first still: the three first moves are the ones given up.
    EXPECT_EQ(moves.Waiting(0).saveData.timestamp(), body.sent[3].move().szmovelist(0).timestamp());
    EXPECT_EQ(moves.Waiting(799).saveData.timestamp(), predictor.TimeStamp());

    // Answers again: release half, then starve again: one more line.
    predictor.SetServerMove(Ack(true, moves.Waiting(399).saveData.timestamp()));
    // The stick is still held, so this step both releases 400 records and adds a move: 800 - 400 +
    // 1 = 401 waiting and 399 free.
    predictor.LocalStep(0.01f, body);
    EXPECT_EQ(moves.WaitingCount(), 401u);
    EXPECT_EQ(moves.FreeCount(), 399u);
    // The first 399 steps use up the free records and the 400th has to reuse one. Records had
    // become free in between, so this counts as a new shortage and is logged again.
    for (int i = 0; i < 400; ++i) predictor.LocalStep(0.01f, body);
    EXPECT_EQ(moves.WaitingCount(), 800u);
    EXPECT_EQ(log.Count("reusing the oldest"), 2u);
}

}  // namespace
}  // namespace movementtest
