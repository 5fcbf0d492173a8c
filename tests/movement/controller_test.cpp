// The movement controller on real tanks: the local tank's moves as they go
// out on the wire, acknowledgements and rejections arriving as server
// messages, collision with bricks, firing, the spawn effect, and remote
// tanks replaying the server's moves.

#include <gtest/gtest.h>

#include "battle/bullet_move.h"
#include "controller_fixture.h"
#include "rules/game_rules.h"
#include "engine/fx/particle_system.h"
#include "engine/math/rotation.h"
#include "world/arena_markers.h"

namespace movementtest {
namespace {

using battletest::Msg;
using battletest::SetVec;
using engine::Vector3;

class LocalTankTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        mLocal = StartMatch({{7, "bot"}});
        mCtl = Controller(kLocal);
        Sent();  // nothing of the join matters here
    }

    Ref<battle::TankActor> mLocal;
    Ref<CustomCharacterController> mCtl;
};

TEST_F(LocalTankTest, TheFirstFrameSetsUpTheLocalTank) {
    ASSERT_TRUE(mCtl->IsLocal());
    EXPECT_EQ(mCtl->mRadius, kRadius);
    EXPECT_EQ(mCtl->Predictor().Moves().FreeCount(), 800u);
    EXPECT_TRUE(mCtl->mLocalEffect->ActiveSelf());
    EXPECT_TRUE(mCtl->mBornEffect->ActiveSelf());
    Frames(99);  // 2 s after the first frame
    EXPECT_TRUE(mCtl->mBornEffect->ActiveSelf());
    Frames(2);
    EXPECT_FALSE(mCtl->mBornEffect->ActiveSelf());

    // A remote tank gets no records and no marker.
    Ref<CustomCharacterController> remote = Controller(7);
    EXPECT_FALSE(remote->IsLocal());
    EXPECT_FALSE(remote->mLocalEffect->ActiveSelf());
    EXPECT_EQ(remote->Predictor().Moves().Capacity(), 0u);
}

TEST_F(LocalTankTest, EachMovingFrameSendsOneMoveAndMovesTheTankAtOnce) {
    const Vector3 start = Pos(mLocal);
    mCtl->SetTankMove({0.0f, 1.0f});
    Frames(3);
    mCtl->SetTankMoveEnd();
    Frames(2);

    const Vector3 at = Pos(mLocal);
    EXPECT_NEAR(at.z - start.z, 3 * 0.08f, 1e-5f);
    EXPECT_NEAR(at.x, start.x, 1e-6f);
    EXPECT_NEAR(mLocal->mAngle, -1.5707964f, 1e-7f);
    const std::vector<GSProto::CSMessage> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    float clock = 0.0f;
    for (const GSProto::CSMessage& m : sent) {
        EXPECT_EQ(m.icmd(), GSProto::CMD_MOVE);
        ASSERT_EQ(m.move().szmovelist_size(), 1);
        clock += static_cast<float>(kDt);
        EXPECT_EQ(m.move().szmovelist(0).timestamp(), clock);
        EXPECT_EQ(m.move().szmovelist(0).speed(), 4.0f);
    }
    EXPECT_NEAR(sent.back().move().szmovelist(0).resultpos().z(), at.z, 1e-6f);
    EXPECT_EQ(mCtl->Predictor().Moves().WaitingCount(), 3u);
}

TEST_F(LocalTankTest, AcknowledgementsReleaseAndRejectionsSnapAndReplay) {
    mCtl->SetTankMove({1.0f, 0.0f});
    Frames(5);
    mCtl->SetTankMoveEnd();
    const std::vector<GSProto::CSMessage> sent = Sent();
    ASSERT_EQ(sent.size(), 5u);
    const Vector3 predicted = Pos(mLocal);

    Send(AckMsg(true, sent[1].move().szmovelist(0).timestamp()));
    Frames(1);
    EXPECT_EQ(mCtl->Predictor().Moves().WaitingCount(), 3u);
    EXPECT_EQ(Pos(mLocal), predicted);

    // The server saw the tank elsewhere: snap there, replay the three left.
    Send(RejectMsg(sent[2].move().szmovelist(0).timestamp(), -4.0f, 3.0f, 0.5f));
    Frames(1);
    EXPECT_EQ(mCtl->Predictor().Moves().WaitingCount(), 2u);
    EXPECT_NEAR(Pos(mLocal).x, -4.0f + 2 * 0.08f, 1e-5f);
    EXPECT_NEAR(Pos(mLocal).z, 3.0f, 1e-6f);
    EXPECT_TRUE(Sent().empty());  // replays are not sent again

    // A rejection without a position changes nothing.
    engine::Log::Capture log;
    const Vector3 before = Pos(mLocal);
    Send(AckMsg(false, sent[4].move().szmovelist(0).timestamp()));
    Frames(1);
    EXPECT_EQ(Pos(mLocal), before);
    EXPECT_EQ(mCtl->Predictor().Moves().WaitingCount(), 2u);
    EXPECT_EQ(log.Count("without serverPos"), 1u);
}

// While the battle's moves are held back (the link is down until the match
// is joined again) the tank holds still: no predicted step, no move kept,
// no shell spent. The input still held drives on once moves may go.
TEST_F(LocalTankTest, WhileMovesAreHeldBackTheTankHoldsStill) {
    bool held = true;
    net::PBNetworkWrapper::SetSendGate([&held](int cmd) { return !held || cmd != GSProto::CMD_MOVE; });
    const Vector3 start = Pos(mLocal);
    mLocal->SetBulletCount(3, 8);
    mCtl->SetTankMove({0.0f, 1.0f});
    mCtl->SetTankAttackEnd();
    Frames(10);
    EXPECT_EQ(Pos(mLocal), start);
    EXPECT_EQ(mCtl->Predictor().Moves().WaitingCount(), 0u);
    EXPECT_EQ(mCtl->Predictor().TimeStamp(), 0.0f);
    EXPECT_EQ(mLocal->GetCurBulletCount(), 3);
    EXPECT_TRUE(Sent().empty());

    held = false;
    Frames(2);
    EXPECT_NEAR(Pos(mLocal).z - start.z, 2 * 0.08f, 1e-5f);
    EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(LocalTankTest, FiringTakesAShellAndGoesOutWithTheNextMove) {
    mLocal->SetBulletCount(1, 8);
    mCtl->SetTankAttackMove({-1.0f, 0.0f});
    mCtl->SetTankAttackEnd();
    EXPECT_EQ(mLocal->GetCurBulletCount(), 0);
    mCtl->SetTankAttackEnd();  // no shell left: nothing
    Frames(2);
    const std::vector<GSProto::CSMessage> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const GSProto::MoveSave& m = sent[0].move().szmovelist(0);
    EXPECT_TRUE(m.bfire());
    EXPECT_EQ(m.speed(), 0.0f);
    EXPECT_EQ(m.shootrotation(), engine::kPi);
}

TEST_F(LocalTankTest, TheShooterSeesItsShotAtOnceAndTheAnnouncementTakesTheShellOver) {
    auto flashes = [] {
        int n = 0;
        for (const auto& fx : engine::Object::FindObjectsOfType<engine::ParticleSystem>()) n += fx->GetGameObject().Name() == "Muzzle";
        return n;
    };
    auto appear = [](int handle, Vector3 at, float heading) {
        auto m = Msg(GSProto::CMD_BULLET_APPEAR);
        auto* b = m->mutable_scbulletappear()->add_szbulletlist();
        b->set_bullethandle(handle);
        SetVec(b->mutable_pos(), at.x, at.y, at.z);
        b->set_rotation(heading);
        b->set_speed(15.0f);
        return m;
    };
    const Vector3 start = Pos(mLocal);
    mCtl->SetTankAttackMove({0.0f, 1.0f});
    mCtl->SetTankAttackEnd();
    // In the frame of the tap, before any server word: the flash and the
    // shell at the muzzle, where the move that carries the shot left the tank.
    EXPECT_EQ(flashes(), 0);
    Frames(1);
    ASSERT_EQ(flashes(), 1);
    ASSERT_EQ(mLocal->PendingShots().size(), 1u);
    const Ref<battle::BulletMove> shell = mLocal->PendingShots().front().mShell;
    ASSERT_TRUE(shell);
    const Vector3 muzzle = shell->GetTransform().Position();
    EXPECT_NEAR(muzzle.x, start.x, 1e-5f);
    EXPECT_NEAR(muzzle.y, start.y + 0.5f, 1e-5f);
    EXPECT_NEAR(muzzle.z, start.z + 1.0f, 1e-5f);
    EXPECT_FALSE(world::TankActorManager::GetBullet(900));
    Frames(3);
    // It flies by the bullet rules: along the gun (+Z; heading -pi/2), 15 a second.
    EXPECT_NEAR(shell->GetTransform().Position().z, start.z + 1.0f + 15.0f * 3 * kDt, 1e-4f);
    EXPECT_EQ(Sent().size(), 1u);  // the shot's move

    // Another's bullet beside it flashes as before.
    Send(appear(901, start + Vector3{15.0f, 0.5f, 0}, 0.0f));
    EXPECT_EQ(flashes(), 2);
    // The announcement (a little way along the line: the server starts it
    // where the shooter sees it) takes the shell over, without a flash.
    Send(appear(900, start + Vector3{0, 0.5f, 1.6f}, -engine::kPi / 2));
    EXPECT_EQ(flashes(), 2);
    EXPECT_EQ(world::TankActorManager::GetBullet(900).As<battle::BulletMove>(), shell);
    EXPECT_TRUE(mLocal->PendingShots().empty());
    // Its records are a downlink trip old: near enough, the shell keeps its flight.
    Frames(1);
    EXPECT_NEAR(shell->GetTransform().Position().z, start.z + 1.0f + 15.0f * 4 * kDt, 1e-4f);
    EXPECT_EQ(engine::Object::FindObjectsOfType<battle::BulletMove>().size(), 2u);
}

// Aims the gun from `from` at `to`.
void AimAt(CustomCharacterController& ctl, Vector3 from, Vector3 to) {
    ctl.SetTankAttackMove(glm::normalize(engine::Vector2{to.x - from.x, to.z - from.z}));
}

TEST_F(LocalTankTest, AnOwnShellStopsWhereItMeetsATankAndExplodesThereOnTheServersWord) {
    AimAt(*mCtl, Pos(mLocal), Pos(Tank(7)));
    mCtl->SetTankAttackEnd();
    Frames(1);
    const battle::TankActor::OwnShot shot = mLocal->PendingShots().front();
    const Ref<battle::BulletMove> shell = shot.mShell;
    Frames(40);
    ASSERT_TRUE(shell);
    EXPECT_TRUE(shell->Held());
    const Vector3 held = shell->GetTransform().Position();
    // Where it first came within a hull and a shell's radius of the bot.
    const float apart = glm::length(engine::Vector2{held.x - Pos(Tank(7)).x, held.z - Pos(Tank(7)).z});
    EXPECT_LE(apart, 0.95f);
    EXPECT_GE(apart, 0.95f - 0.2f);
    Frames(20);
    EXPECT_EQ(shell->GetTransform().Position(), held);  // not announced: it waits

    auto appear = Msg(GSProto::CMD_BULLET_APPEAR);
    auto* b = appear->mutable_scbulletappear()->add_szbulletlist();
    b->set_bullethandle(900);
    const Vector3 at = shot.mMuzzle + engine::Rotate(engine::HeadingRotation(shot.mHeading), Vector3(1, 0, 0));
    SetVec(b->mutable_pos(), at.x, at.y, at.z);
    b->set_rotation(shot.mHeading);
    b->set_speed(15.0f);
    Send(appear);
    EXPECT_EQ(world::TankActorManager::GetBullet(900).As<battle::BulletMove>(), shell);
    Send(battletest::Disappear(900, 7));
    Frames(1);
    EXPECT_FALSE(shell && shell->GetGameObject().ActiveSelf());  // back in its pool
    const auto bomb = engine::GameObject::Find("Bomb");
    ASSERT_TRUE(bomb);
    EXPECT_EQ(bomb->GetTransform().Position(), held);
}

TEST_F(LocalTankTest, AnOwnShellThatMissedOnTheServerFliesOnAndOneNeverAnnouncedEndsQuietly) {
    AimAt(*mCtl, Pos(mLocal), Pos(Tank(7)));
    mCtl->SetTankAttackEnd();
    Frames(1);
    const battle::TankActor::OwnShot shot = mLocal->PendingShots().front();
    const Ref<battle::BulletMove> missed = shot.mShell;
    Frames(40);
    ASSERT_TRUE(missed->Held());
    const Vector3 along = engine::Rotate(engine::HeadingRotation(shot.mHeading), Vector3(1, 0, 0));
    auto record = [&](int type, float flown) {
        auto m = Msg(type);
        auto* b = type == GSProto::CMD_BULLET_APPEAR ? m->mutable_scbulletappear()->add_szbulletlist()
                                                     : m->mutable_scbulletmove()->add_szbulletlist();
        b->set_bullethandle(900);
        const Vector3 at = shot.mMuzzle + along * flown;
        SetVec(b->mutable_pos(), at.x, at.y, at.z);
        b->set_rotation(shot.mHeading);
        b->set_speed(15.0f);
        return m;
    };
    Send(record(GSProto::CMD_BULLET_APPEAR, 1.0f));
    // The server has it past the tank: it flies on from there.
    const float past = glm::length(Pos(Tank(7)) - Pos(mLocal)) + 3.0f;
    Send(record(GSProto::CMD_BULLET_MOVE, past));
    Frames(1);
    EXPECT_FALSE(missed->Held());
    EXPECT_NEAR(glm::dot(missed->GetTransform().Position() - shot.mMuzzle, along), past, 1e-3f);
    Frames(1);
    EXPECT_NEAR(glm::dot(missed->GetTransform().Position() - shot.mMuzzle, along), past + 15.0f * kDt, 1e-3f);

    // A shot the server never announces: gone after a shell's flight, without a sound.
    mCtl->SetTankAttackMove({-1.0f, 0.0f});
    mCtl->SetTankAttackEnd();
    Frames(1);
    const Ref<battle::BulletMove> lost = mLocal->PendingShots().back().mShell;
    engine::AudioSource::ClearPlayed();
    Frames(static_cast<int>(rules::kBulletLifetime / kDt) + 2);
    EXPECT_FALSE(lost && lost->GetGameObject().ActiveSelf());  // back in its pool
    EXPECT_EQ(engine::AudioSource::PlayedCount(), 0u);
    EXPECT_FALSE(engine::GameObject::Find("Bomb"));
}

TEST_F(LocalTankTest, AShotNotSentAtDeathAndShotsWhileDeadNeverGoOut) {
    auto death = Msg(GSProto::CMD_DEATH);
    death->mutable_scdeath()->set_entityhandle(kLocal);
    death->mutable_scdeath()->set_killerhandle(7);
    death->mutable_scdeath()->set_irelivetime(5);
    mCtl->SetTankAttackEnd();
    Send(death);
    mCtl->SetTankAttackEnd();  // dead: no shell spent, no shot
    EXPECT_EQ(mLocal->GetCurBulletCount(), 7);

    auto relive = Msg(GSProto::CMD_RELIVE);
    auto* p = relive->mutable_screlive()->mutable_playerinfo();
    p->set_entityhandle(kLocal);
    SetVec(p->mutable_pos(), 1, 0, 2);
    p->set_ihp(100);
    p->set_imaxhp(100);
    Send(relive);
    mCtl->SetTankMove({1.0f, 0.0f});
    Frames(3);
    const std::vector<GSProto::CSMessage> sent = Sent();
    ASSERT_FALSE(sent.empty());
    for (const auto& m : sent) {
        if (m.icmd() == GSProto::CMD_MOVE) {
            EXPECT_FALSE(m.move().szmovelist(0).bfire());
        }
    }
}

TEST_F(LocalTankTest, TheTankStaysOutOfBricksAndIgnoresGroundBulletsAndItself) {
    // Local tank at (1, 0, 2); a brick whose -X face is at x = 3.
    Brick(4.0f, 2.0f, {2, 1, 2});
    auto ground = Brick(0.0f, 0.0f, {100, 1, 100});
    ground->AddComponent<world::SceneGround>();
    auto bullet = engine::GameObject::Create("BulletShape");
    bullet->GetTransform().SetPosition({2.0f, 0.5f, 2.2f});
    bullet->AddComponent<engine::SphereCollider>();
    bullet->AddComponent<battle::BulletMove>();

    mCtl->SetTankMove({1.0f, 0.0f});
    Frames(60);
    EXPECT_NEAR(Pos(mLocal).x, 3.0f - kRadius, 1e-4f);
    EXPECT_NEAR(Pos(mLocal).z, 2.0f, 1e-5f);
    EXPECT_EQ(Pos(mLocal).y, 0.0f);
}

TEST_F(LocalTankTest, ARotatedBrickPushesAlongItsOwnFaces) {
    // A 2 x 2 brick turned 45 degrees at (4, 2): a diamond whose corner
    // points at the tank. Driving along +X slides off its face, not its bounds.
    Brick(4.0f, 2.3f, {2, 1, 2}, 45.0f);
    mCtl->SetTankMove({1.0f, 0.0f});
    Frames(30);
    const Vector3 p = Pos(mLocal);
    // Its bounds would stop the tank at x = 4 - 1.414 - 0.75 = 1.836.
    EXPECT_GT(p.x, 1.9f);
    EXPECT_LT(p.z, 2.0f);  // pushed off toward -Z
}

TEST_F(LocalTankTest, OtherTanksPushAsSpheresAboutTheirPosition) {
    Ref<battle::TankActor> bot = Tank(7);  // at (10, 0, 0)
    mLocal->GetTransform().SetPosition({8.0f, 0.0f, 0.0f});
    mCtl->SetTankMove({1.0f, 0.0f});
    Frames(60);
    EXPECT_NEAR(Pos(mLocal).x, 10.0f - 2 * kRadius, 1e-4f);
    EXPECT_EQ(Pos(bot), Vector3(10, 0, 0));
}

class RemoteTankTest : public ControllerTest {};

battletest::MessagePtr Replicate(int handle, std::initializer_list<std::tuple<float, float, float>> steps) {
    auto m = Msg(GSProto::CMD_REPLICATE_MOVE);
    for (auto [x, z, dt] : steps) {
        auto* item = m->mutable_screplicatemove()->add_szmovelist();
        item->set_entityhandle(handle);
        item->set_deltatime(dt);
        SetVec(item->mutable_pos(), x, 0, z);
        item->set_rotation(0.25f);
        item->set_shootrotation(-0.5f);
    }
    return m;
}

TEST_F(RemoteTankTest, ARemoteTankFollowsTheReplicatedMovesSmoothly) {
    StartMatch({{7, "bot"}});
    Ref<battle::TankActor> bot = Tank(7);  // at (10, 0, 0)
    // Two ticks' moves at once. Starting off, the tank waits the jitter
    // allowance of a link not seen yet, then plays them at their own pace.
    Send(Replicate(7, {{10.4f, 0.0f, 0.04f}, {10.8f, 0.0f, 0.04f}}));
    Frames(2);
    EXPECT_EQ(Pos(bot).x, 10.0f);
    Frames(1);
    EXPECT_NEAR(Pos(bot).x, 10.1f, 1e-5f);
    EXPECT_EQ(bot->mAngle, 0.25f);
    Frames(2);
    EXPECT_NEAR(Pos(bot).x, 10.5f, 1e-5f);
    Frames(2);
    EXPECT_NEAR(Pos(bot).x, 10.8f, 1e-5f);
    Frames(1);
    EXPECT_NEAR(Pos(bot).x, 10.8f, 1e-5f);
}

TEST_F(RemoteTankTest, ReviveDropsTheQueuedReplay) {
    StartMatch({{7, "bot"}});
    Ref<battle::TankActor> bot = Tank(7);
    Send(Replicate(7, {{20.0f, 0.0f, 1.0f}, {30.0f, 0.0f, 1.0f}}));
    Frames(1);
    Send(battletest::ReliveMsg(7, -5.0f, -5.0f));
    Frames(3);
    EXPECT_EQ(Pos(bot), Vector3(-5.0f, 0.0f, -5.0f));
    EXPECT_FALSE(Controller(7)->Replay().HasCurrent());
    EXPECT_EQ(Controller(7)->Replay().QueuedCount(), 0u);
}

TEST_F(RemoteTankTest, AReplicatedMoveWithoutPositionIsSkippedAndLoggedOnce) {
    StartMatch({{7, "bot"}});
    engine::Log::Capture log;
    auto m = Replicate(7, {{20.0f, 0.0f, 0.04f}, {21.0f, 0.0f, 0.04f}, {22.0f, 0.0f, 0.04f}});
    m->mutable_screplicatemove()->mutable_szmovelist(0)->clear_pos();
    m->mutable_screplicatemove()->mutable_szmovelist(1)->clear_pos();
    m->mutable_screplicatemove()->mutable_szmovelist(2)->set_deltatime(-1.0f);
    Send(m);
    EXPECT_EQ(log.Count("no pos"), 1u);
    EXPECT_EQ(Controller(7)->Replay().QueuedCount(), 1u);
    Frames(1);
    EXPECT_EQ(Pos(Tank(7)), Vector3(22, 0, 0));  // the negative duration counts as 0
}

}  // namespace
}  // namespace movementtest
