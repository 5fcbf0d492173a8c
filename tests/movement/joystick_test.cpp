// The touch stick through real touches on the UI camera: where the base
// lands, the switch from ready to dragging, the knob's reach, what is
// reported, and a stick missing a part.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/ui_event_listener.h"
#include "movement/joystick.h"
#include "tests/engine_ui/ui_fixture.h"

namespace movementtest {

using namespace movement;

namespace {

using engine::GameObject;
using engine::Input;
using engine::Ref;
using engine::TouchAction;
using engine::Transform;

// The stick's origin sits at UI (-560, -320), the screen's lower-left corner.
constexpr glm::vec2 kOrigin{-560.0f, -320.0f};

// Each test builds one stick, sends it touches one frame at a time, and reads back the directions
// and ends it raised. Positions given to Touch are in the stick's own space, so they compare
// directly with the base's LocalPosition.
class JoystickTest : public enginetest::UIFixture {
protected:
    // The parts are never assigned here: the stick finds them among the children once its Start
    // has run. Passing false leaves out the direction arrow, which is enough to keep IsWired
    // false.
    Ref<Joystick> MakeStick(bool withDirection = true) {
        Ref<GameObject> go = GameObject::Create("LeftStick", Ref<Transform>(&mRoot->GetTransform()));
        go->GetTransform().SetLocalPosition({kOrigin.x, kOrigin.y, 0.0f});
        Ref<Transform> self(&go->GetTransform());
        Ref<GameObject> base = GameObject::Create("joystick", self);
        Ref<Transform> baseT(&base->GetTransform());
        GameObject::Create("background", baseT);
        GameObject::Create("stick", baseT);
        if (withDirection) GameObject::Create("direction", baseT);
        Ref<GameObject> touch = GameObject::Create("touch", self);
        touch->AddComponent<engine::UIBoxCollider>();
        engine::UIEventListener::Get(*touch);
        Ref<Joystick> stick = go->AddComponent<Joystick>();
        stick->onJoystickMove.Add(this, [this](glm::vec2 d) { moves.push_back(d); });
        stick->onJoystickEnd.Add(this, [this] { ++ends; }, 1);
        Step();  // Start
        return stick;
    }

    // A finger at a point of the stick's own local space.
    static void Touch(TouchAction action, glm::vec2 local) {
        // ScreenOf takes UI coordinates, so the stick's origin is added first: local (50, 500)
        // becomes UI (-510, 180). The Step after each injection gives every touch a frame of its
        // own.
        Input::InjectTouch(action, ScreenOf(kOrigin.x + local.x, kOrigin.y + local.y));
        Step();
    }

    std::vector<glm::vec2> moves;
    int ends = 0;
};

TEST_F(JoystickTest, RestingStickHasTheWideTouchAreaAtItsOrigin) {
    Ref<Joystick> s = MakeStick();
    ASSERT_TRUE(s->IsWired());
    EXPECT_EQ(s->joystick->LocalPosition(), glm::vec3(165, 165, 0));
    EXPECT_FALSE(s->direction->GetGameObject().ActiveSelf());
    EXPECT_EQ(s->triggereBox->Size(), glm::vec3(500, 400, 1));
    // The centre is half the size, so the area reaches from the stick's origin to (500, 400) and
    // does not extend left of or below it.
    EXPECT_EQ(s->triggereBox->Center(), glm::vec3(250, 200, 0));
    EXPECT_EQ(s->joystickState, JoystickState::ldle);
}

TEST_F(JoystickTest, TheBaseJumpsUnderTheFingerWithinTheDisplayRange) {
    Ref<Joystick> s = MakeStick();
    s->triggeredRange = {500, 600};
    // A new triggeredRange shows in the box only when the resting layout is applied again, which
    // this switch does.
    s->SwitchJoyStickState(JoystickState::TouchUp);  // rest again with the taller area
    // Cleared so that the count of 1 further down stands for the finger's release alone.
    ends = 0;
    Touch(TouchAction::Down, {50, 500});
    EXPECT_EQ(s->joystickState, JoystickState::Ready);
    // The finger is out of the base's range on both axes: x = 50 is raised to 145 and y = 500 is
    // lowered to 200. touchPosition keeps the finger's real landing point.
    EXPECT_NEAR(s->joystick->LocalPosition().x, 145.0f, 1e-3f);
    EXPECT_NEAR(s->joystick->LocalPosition().y, 200.0f, 1e-3f);
    EXPECT_NEAR(s->touchPosition.x, 50.0f, 1e-3f);
    EXPECT_NEAR(s->touchPosition.y, 500.0f, 1e-3f);
    // The touch area now rides on the knob.
    EXPECT_EQ(s->triggereBox->Size(), glm::vec3(100, 100, 1));
    EXPECT_EQ(s->triggereBox->GetTransform().Position(), s->stick->Position());

    Touch(TouchAction::Up, {50, 500});
    EXPECT_EQ(s->joystickState, JoystickState::ldle);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(moves.empty());  // a tap reports no direction
    EXPECT_EQ(s->joystick->LocalPosition(), glm::vec3(165, 165, 0));
    EXPECT_EQ(s->triggereBox->Size(), glm::vec3(500, 600, 1));
    // The box was moved onto the knob during the touch, so release must also bring it back to the
    // origin, or the next touch would find it in the wrong place.
    EXPECT_EQ(s->triggereBox->GetTransform().LocalPosition(), glm::vec3(0));
}

TEST_F(JoystickTest, DraggingStartsOnlyPastTheSwitchDistance) {
    // The two moves bracket the switch distance: 15 leaves the stick ready with its knob at rest,
    // 25 turns it to dragging. The same event that starts the drag also moves the knob and
    // reports, so no frame of input is lost.
    Ref<Joystick> s = MakeStick();
    Touch(TouchAction::Down, {200, 180});
    Touch(TouchAction::Move, {215, 180});  // 15 from the landing point
    EXPECT_EQ(s->joystickState, JoystickState::Ready);
    EXPECT_EQ(s->stick->LocalPosition(), glm::vec3(0));
    Touch(TouchAction::Move, {225, 180});  // 25: dragging at once
    EXPECT_EQ(s->joystickState, JoystickState::Drag);
    EXPECT_NEAR(s->stick->LocalPosition().x, 25.0f, 1e-3f);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_NEAR(moves[0].x, 1.0f, 1e-6f);
    Touch(TouchAction::Up, {225, 180});
    EXPECT_EQ(ends, 1);
}

TEST_F(JoystickTest, TheKnobStopsAtItsReachAndTheDirectionStaysUnitLength) {
    Ref<Joystick> s = MakeStick();
    Touch(TouchAction::Down, {200, 180});
    // The finger goes 146 from the landing point, twice the knob's reach of 73, along the unit
    // direction (0.6, 0.8). The knob therefore stops at (43.8, 58.4).
    Touch(TouchAction::Move, {200 + 146 * 0.6f, 180 + 146 * 0.8f});
    EXPECT_EQ(s->joystickState, JoystickState::Drag);
    const glm::vec3 knob = s->stick->LocalPosition();
    EXPECT_NEAR(knob.x, 73 * 0.6f, 1e-2f);
    EXPECT_NEAR(knob.y, 73 * 0.8f, 1e-2f);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_NEAR(glm::length(moves[0]), 1.0f, 1e-6f);
    EXPECT_NEAR(moves[0].x, 0.6f, 1e-4f);
    // JoystickDirection keeps the finger's full offset, 116.8 in y, while the reported direction
    // is scaled to length 1.
    EXPECT_NEAR(s->JoystickDirection().y, 146 * 0.8f, 1e-2f);
    EXPECT_TRUE(s->direction->GetGameObject().ActiveSelf());
    // The arrow turns about z by the angle of the drag in degrees, atan2(0.8, 0.6) = 53.13.
    EXPECT_NEAR(s->direction->EulerAngles().z, 53.130102f, 1e-2f);

    // Close to the ring's centre: the arrow goes and nothing is reported.
    Touch(TouchAction::Move, {210, 180});
    EXPECT_FALSE(s->direction->GetGameObject().ActiveSelf());
    EXPECT_EQ(moves.size(), 1u);
    // The knob still follows the finger at 10, unlike in the ready state, where it stays at 0
    // until the switch distance is passed.
    EXPECT_NEAR(s->stick->LocalPosition().x, 10.0f, 1e-3f);
}

TEST_F(JoystickTest, AnOffCentreRingKeepsTheKnobWithinReachOfTheRing) {
    Ref<Joystick> s = MakeStick();
    // The reach is measured from the ring's centre, not from the base's origin: with the ring at x
    // = 10 the knob stops at 10 + 73 = 83, although the finger is 200 away.
    s->background->SetLocalPosition({10, 0, 0});
    Touch(TouchAction::Down, {200, 180});
    Touch(TouchAction::Move, {400, 180});
    EXPECT_NEAR(s->stick->LocalPosition().x, 83.0f, 1e-3f);
}

TEST_F(JoystickTest, AStickMissingItsArrowNeverReacts) {
    Ref<Joystick> s = MakeStick(false);
    EXPECT_FALSE(s->IsWired());
    Touch(TouchAction::Down, {200, 180});
    // 100 from the landing point is far past the switch distance, so only the missing arrow can
    // keep the stick idle. The release must not raise an end either.
    Touch(TouchAction::Move, {300, 180});
    Touch(TouchAction::Up, {300, 180});
    EXPECT_EQ(s->joystickState, JoystickState::ldle);
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(ends, 0);
}

}  // namespace
}  // namespace movementtest
