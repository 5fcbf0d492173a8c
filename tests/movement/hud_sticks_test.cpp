// The HUD's four stick handlers: input before the local tank exists is
// dropped; afterwards the left stick drives, the right one aims and fires on
// release; ShowInput hides and shows both sticks. Also the trace members.

#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "engine/input/input.h"
#include "engine/math/rotation.h"
#include "hud/ui_battle.h"
#include "hud/ui_battle_menu.h"
#include "hud/ui_desktop_input.h"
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

// The keyboard and the mouse go through the same handlers: W drives as the
// left stick pushed up, the right mouse button aims at the ground under the
// pointer and fires on release, Space fires along the current aim.
class DesktopInputTest : public HudSticksTest {
protected:
    void SetUp() override {
        HudSticksTest::SetUp();
        engine::Input::Reset();
        engine::Input::InstallFrameHook();
        mHud->GetGameObject().AddComponent<hud::UIDesktopInput>()->mHud = mHud;
    }
    void TearDown() override {
        engine::Input::Reset();
        HudSticksTest::TearDown();
    }
    // The tank camera as the game builds it: above and behind, looking down.
    static void LikeTheGameCamera(const Ref<battle::TankActor>& tank) {
        engine::Transform& cam = tank->mCamera->GetTransform();
        cam.SetLocalPosition({0.0f, 9.0f, -7.0f});
        cam.SetLocalRotation(engine::QuatFromEuler(52.0f, 0.0f, 0.0f));
    }
};

TEST_F(DesktopInputTest, KeysDriveAsTheLeftStickAndStopWhenLetGo) {
    Ref<battle::TankActor> local = StartMatch();
    Sent();
    const glm::vec3 start = Pos(local);
    engine::Input::InjectKey(engine::KeyCode::W, true);
    Frames(2);
    EXPECT_NEAR(Pos(local).z, start.z + 0.16f, 1e-5f);
    EXPECT_NEAR(Pos(local).x, start.x, 1e-5f);
    engine::Input::InjectKey(engine::KeyCode::D, true);  // W and D: diagonal, at the same speed
    Frames(1);
    EXPECT_NEAR(Pos(local).x, start.x + 0.08f / std::sqrt(2.0f), 1e-5f);
    engine::Input::InjectKey(engine::KeyCode::W, false);
    engine::Input::InjectKey(engine::KeyCode::D, false);
    Frames(2);
    const std::size_t moves = Sent().size();
    const glm::vec3 stopped = Pos(local);
    Frames(3);
    EXPECT_EQ(Pos(local), stopped);
    EXPECT_TRUE(Sent().empty()) << "after " << moves << " moves";
}

TEST_F(DesktopInputTest, RightMouseAimsAtTheGroundUnderThePointerAndSpaceFires) {
    Ref<battle::TankActor> local = StartMatch();
    LikeTheGameCamera(local);
    Sent();
    // The pointer over the ground 3 units right of and 3 ahead of the tank:
    // a quarter turn's half, which a screen-space angle would not give.
    const glm::vec3 target = Pos(local) + glm::vec3(3.0f, 0.0f, 3.0f);
    const glm::vec3 screen = local->mCamera->WorldToScreenPoint(target);
    engine::Input::InjectMouseMove({screen.x, screen.y});
    engine::Input::InjectMouseButton(engine::MouseButton::Right, true);
    Frames(2);
    EXPECT_TRUE(Sent().empty()) << "aiming alone sends nothing";
    engine::Input::InjectMouseButton(engine::MouseButton::Right, false);
    Frames(2);
    std::vector<GSProto::CSMessage> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].move().szmovelist(0).bfire());
    EXPECT_NEAR(sent[0].move().szmovelist(0).shootrotation(), engine::kPi / 4.0f, 1e-3f);

    engine::Input::InjectKey(engine::KeyCode::Space, true);
    Frames(3);  // held: one shot only
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].move().szmovelist(0).bfire());
    EXPECT_NEAR(sent[0].move().szmovelist(0).shootrotation(), engine::kPi / 4.0f, 1e-3f);
    EXPECT_EQ(local->GetCurBulletCount(), 6);
}

// While the right button is held the turret already follows the pointer,
// before any shot; the left button fires at once at the ground under the
// pointer, as the aiming stick's release does.
TEST_F(DesktopInputTest, TheTurretFollowsTheAimAndTheLeftButtonFiresAtThePointer) {
    Ref<battle::TankActor> local = StartMatch();
    LikeTheGameCamera(local);
    Sent();
    auto pointAt = [&](glm::vec3 offset) {
        const glm::vec3 screen = local->mCamera->WorldToScreenPoint(Pos(local) + offset);
        engine::Input::InjectMouseMove({screen.x, screen.y});
    };
    pointAt({0.0f, 0.0f, 4.0f});  // straight ahead, +Z: move angle pi/2, gun heading -pi/2
    engine::Input::InjectMouseButton(engine::MouseButton::Right, true);
    Frames(2);
    EXPECT_NEAR(local->GunAngle(), -engine::kPi / 2.0f, 1e-3f);
    pointAt({-4.0f, 0.0f, 0.0f});
    Frames(1);
    EXPECT_NEAR(std::fabs(local->GunAngle()), engine::kPi, 1e-3f);
    EXPECT_TRUE(Sent().empty()) << "aiming alone sends nothing";
    engine::Input::InjectMouseButton(engine::MouseButton::Right, false);
    Frames(2);
    ASSERT_EQ(Sent().size(), 1u);

    pointAt({0.0f, 0.0f, -5.0f});  // behind: -Z
    engine::Input::InjectMouseButton(engine::MouseButton::Left, true);
    Frames(1);
    engine::Input::InjectMouseButton(engine::MouseButton::Left, false);
    Frames(2);
    const std::vector<GSProto::CSMessage> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].move().szmovelist(0).bfire());
    EXPECT_NEAR(sent[0].move().szmovelist(0).shootrotation(), -engine::kPi / 2.0f, 1e-3f);
}

// A panel in front of the battle (here the match menu) takes the input:
// the keys do not drive and the mouse neither aims nor fires.
TEST_F(DesktopInputTest, NothingDrivesOrFiresWhileAPanelTakesTheInput) {
    Ref<battle::TankActor> local = StartMatch();
    LikeTheGameCamera(local);
    Ref<engine::GameObject> panel = engine::GameObject::Create("MenuPanel");
    Ref<hud::UIBattleMenu> menu = mHud->GetGameObject().AddComponent<hud::UIBattleMenu>();
    menu->mPanel = panel;
    menu->mHud = mHud;
    mHud->mMenu = menu;
    menu->Open();
    Sent();
    const glm::vec3 start = Pos(local);
    engine::Input::InjectKey(engine::KeyCode::W, true);
    engine::Input::InjectMouseButton(engine::MouseButton::Left, true);
    Frames(2);
    engine::Input::InjectMouseButton(engine::MouseButton::Left, false);
    engine::Input::InjectKey(engine::KeyCode::Space, true);
    Frames(2);
    EXPECT_EQ(Pos(local), start);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(local->GetCurBulletCount(), local->GetMaxBulletCount());
    menu->Close();
    Frames(1);
    EXPECT_GT(Pos(local).z, start.z);  // the key still held drives again
}

}  // namespace
}  // namespace movementtest
