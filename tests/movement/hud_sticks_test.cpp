// The HUD's four stick handlers: input before the local tank exists is
// dropped; afterwards the left stick drives, the right one aims and fires on
// release; ShowInput hides and shows both sticks. Also the trace members.

#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "hud/ui_battle.h"
#include "movement/joystick_builder.h"
#include "movement/movement_trace.h"

namespace movementtest {
namespace {

class HudSticksTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        auto ui = engine::GameObject::Create("UIBattleRoot");
        mLeft = movement::BuildJoystick(T(ui), {.name = "LeftJoystick", .touchAreaName = "LeftStick"});
        mRight = movement::BuildJoystick(T(ui), {.name = "RightJoystick", .touchAreaName = "RightStick"});
        mHud = ui->AddComponent<hud::UIBattle>();
        mHud->mLeftJoystick = mLeft;
        mHud->mRightJoystick = mRight;
        Frames(1);
    }

    Ref<movement::Joystick> mLeft, mRight;
    Ref<hud::UIBattle> mHud;
};

TEST_F(HudSticksTest, SticksDriveAimAndFireTheLocalTankOnceItExists) {
    ASSERT_TRUE(mLeft->IsWired());
    mLeft->onJoystickMove.Raise({1.0f, 0.0f});  // no tank yet: dropped
    mRight->onJoystickEnd.Raise();

    Ref<battle::TankActor> local = StartMatch();
    Sent();
    const glm::vec3 start = Pos(local);
    Frames(2);
    EXPECT_EQ(Pos(local), start);
    EXPECT_TRUE(Sent().empty());

    mLeft->onJoystickMove.Raise({0.0f, -1.0f});
    Frames(1);
    EXPECT_NEAR(Pos(local).z, start.z - 0.08f, 1e-5f);
    mRight->onJoystickMove.Raise({-1.0f, 0.0f});
    mRight->onJoystickEnd.Raise();
    mLeft->onJoystickEnd.Raise();
    Frames(2);
    const std::vector<GSProto::CSMessage> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    const GSProto::MoveSave& shot = sent[1].move().szmovelist(0);
    EXPECT_TRUE(shot.bfire());
    EXPECT_EQ(shot.speed(), 0.0f);
    EXPECT_EQ(shot.shootrotation(), engine::kPi);
    EXPECT_EQ(local->GetCurBulletCount(), 7);

    // The trace's local tank carries the move queue and the move clock.
    nlohmann::ordered_json tanks = battle::TraceTanks();
    movement::AddLocalTankTrace(tanks);
    ASSERT_EQ(tanks.size(), 1u);
    EXPECT_EQ(tanks[0]["move_queue"], 2);
    EXPECT_EQ(tanks[0]["timestamp"].get<float>(), 0.02f + 0.02f);
}

TEST_F(HudSticksTest, ShowInputHidesAndShowsBothSticks) {
    mHud->ShowInput(false);
    EXPECT_FALSE(mLeft->GetGameObject().ActiveSelf());
    EXPECT_FALSE(mRight->GetGameObject().ActiveSelf());
    mHud->ShowInput(true);
    EXPECT_TRUE(mLeft->GetGameObject().ActiveSelf());
    EXPECT_TRUE(mRight->GetGameObject().ActiveSelf());
}

}  // namespace
}  // namespace movementtest
