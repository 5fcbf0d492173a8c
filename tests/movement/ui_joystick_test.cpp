// The widget joystick in a small test scene, driven by touches through the
// UI camera: its panel sits away from the camera's origin, so a finger's
// offset is only right when it is measured in the panel's space. Covers
// creation, the thumb's reach and the axis, the events, the lock keys and
// the axis angle.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "movement/ui_joystick_builder.h"
#include "tests/engine_ui/ui_fixture.h"

namespace movementtest {

using namespace movement;

namespace {

using engine::GameObject;
using engine::Input;
using engine::Ref;
using engine::TouchAction;
using engine::Transform;

// The panel's origin in UI units, and the joystick's place on it.
constexpr glm::vec2 kPanel{-300.0f, -150.0f};
// Relative to the panel, so the joystick's centre lies at (-200, -100) in UI units, the sum of the
// two constants.
constexpr glm::vec2 kAt{100.0f, 50.0f};

class UIJoystickTest : public enginetest::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        UIJoystick::ResetEvents();
        mCapture = std::make_unique<engine::Log::Capture>(engine::LogLevel::Debug);
        mLog = &mCapture->Sink();
        UIJoystick::On_JoystickMoveStart.Add(this, [this](UIJoystick& j) { Note("start", j); });
        UIJoystick::On_JoystickHolding.Add(this, [this](UIJoystick& j) { Note("hold", j); }, 1);
        UIJoystick::On_JoystickMoveEnd.Add(this, [this](UIJoystick& j) { Note("end", j); }, 2);
    }
    void TearDown() override {
        UIJoystick::ResetEvents();
        mCapture.reset();
        UIFixture::TearDown();
    }

    // Builds a panel with one joystick on it. Whatever position the caller puts in the layout is
    // overwritten with kAt, because Finger aims relative to that spot.
    Ref<UIJoystick> Make(UIJoystickLayout layout = {}) {
        Ref<GameObject> panel = GameObject::Create("Panel", Ref<Transform>(&mRoot->GetTransform()));
        panel->GetTransform().SetLocalPosition({kPanel.x, kPanel.y, 0.0f});
        layout.position = {kAt.x, kAt.y, 0.0f};
        Ref<UIJoystick> j = BuildUIJoystick(Ref<Transform>(&panel->GetTransform()), layout);
        Step();  // Start
        // Counting starts after the set-up frame, so a test sees just the events its own touches
        // and steps cause.
        events.clear();
        return j;
    }

    // A finger at an offset from the joystick's centre, in UI units.
    static void Finger(TouchAction action, glm::vec2 offset) {
        // An offset of (10, 0) becomes (-190, -100) in UI units before it is turned into a screen
        // point.
        const glm::vec2 ui = kPanel + kAt + offset;
        Input::InjectTouch(action, ScreenOf(ui.x, ui.y));
        // Each touch costs exactly one frame; the hold counts in the tests rely on this.
        Step();
    }

    void Note(const char* what, UIJoystick& j) {
        events.push_back(what);
        raisers.insert(&j);
    }
    size_t Count(const std::string& what) const { return std::count(events.begin(), events.end(), what); }

    std::vector<std::string> events;
    std::set<UIJoystick*> raisers;
    std::unique_ptr<engine::Log::Capture> mCapture;
    engine::CapturingLogSink* mLog = nullptr;
};

TEST_F(UIJoystickTest, CreationNamesSizesAndFadesTheWidget) {
    Ref<UIJoystick> j = Make({.name = "MoveStick"});
    EXPECT_EQ(j->GetGameObject().Name(), "MoveStick");
    EXPECT_EQ(j->Root()->Width(), 200);
    EXPECT_EQ(j->thumb->Width(), 80);
    EXPECT_EQ(j->thumb->Height(), 80);
    EXPECT_FLOAT_EQ(j->Root()->Alpha(), 0.3f);
    EXPECT_EQ(j->thumb->GetTransform().LocalPosition(), glm::vec3(0.0f));
    // The size acts as a radius: the root is 2 x 73 = 146 wide and the thumb 0.8 x 73 = 58.4, cut
    // to 58.
    j->SetSize(73);
    EXPECT_EQ(j->Root()->Width(), 146);
    EXPECT_EQ(j->thumb->Width(), 58);  // 58.4 truncated
}

TEST_F(UIJoystickTest, TheThumbFollowsTheFingerWithinTheCircle) {
    struct Case {
        bool limit;
        glm::vec2 finger, thumb;
    };
    // Past the rim the direction is kept and the length cut to 100: (-90, 120) is 150 long, so it
    // scales by 100/150 to (-60, 80).
    const Case cases[] = {
        {true, {150, 0}, {100, 0}},  // held to the rim
        {false, {150, 0}, {150, 0}},
        {true, {30, -40}, {30, -40}},
        {true, {0, -250}, {0, -100}},
        {true, {-90, 120}, {-60, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.finger.x << "," << c.finger.y << (c.limit ? "" : " unlimited"));
        Ref<UIJoystick> j = Make({.limitInCircle = c.limit});
        // The press sets an axis of 0.1 first, which gives the later check of the previous axis a
        // known value.
        Finger(TouchAction::Down, {10, 0});
        EXPECT_NEAR(j->JoystickAxis().x, 0.1f, 1e-4f);
        Finger(TouchAction::Move, c.finger);
        const glm::vec3 thumb = j->thumb->GetTransform().LocalPosition();
        EXPECT_NEAR(thumb.x, c.thumb.x, 1e-3f);
        EXPECT_NEAR(thumb.y, c.thumb.y, 1e-3f);
        // The axis is the thumb's offset over the radius of 100, so without the limit it can pass
        // 1: 150 gives 1.5.
        EXPECT_NEAR(j->JoystickAxis().x, c.thumb.x / 100.0f, 1e-5f);
        EXPECT_NEAR(j->JoystickAxis().y, c.thumb.y / 100.0f, 1e-5f);
        EXPECT_NEAR(j->LastJoystickAxis().x, 0.1f, 1e-4f);
        // Lift the finger and remove the whole panel, so the next case starts with no touch held
        // and no second joystick at the same place.
        Finger(TouchAction::Up, c.finger);
        engine::Object::Destroy(&j->GetTransform().Parent()->GetGameObject());
        Step();
    }
}

TEST_F(UIJoystickTest, PressHoldAndReleaseAreAnnouncedClassWide) {
    Ref<UIJoystick> j = Make();
    Finger(TouchAction::Down, {0, 50});
    EXPECT_TRUE(j->IsHolding());
    EXPECT_FLOAT_EQ(j->Root()->Alpha(), 1.0f);
    EXPECT_TRUE(mLog->Contains("OnPress:True"));
    Step(3);
    Finger(TouchAction::Move, {0, 60});
    EXPECT_EQ(Count("start"), 2u);  // the press and the drag
    // One frame for the press, three idle steps and one for the drag make five.
    EXPECT_EQ(Count("hold"), 5u);   // every frame from the press's frame on
    EXPECT_EQ(mLog->Count("111111"), 5u);
    for (const auto& line : mLog->Lines()) {
        if (line.message == "111111") {
            EXPECT_EQ(line.level, engine::LogLevel::Debug);
        }
    }

    Finger(TouchAction::Up, {0, 60});
    EXPECT_EQ(Count("end"), 1u);
    EXPECT_FALSE(j->IsHolding());
    EXPECT_EQ(j->thumb->GetTransform().LocalPosition(), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(j->Root()->Alpha(), 1.0f);  // stays lit after the release
    EXPECT_TRUE(mLog->Contains("OnPress:False"));
    // Taken after the release, so the check below shows that the count no longer grows.
    const size_t holds = Count("hold");
    Step(3);
    EXPECT_EQ(Count("hold"), holds);
    EXPECT_EQ(raisers, std::set<UIJoystick*>{j.Get()});
}

TEST_F(UIJoystickTest, EachCallerHoldsItsOwnKeyAndTheLastOneUnlocks) {
    Ref<UIJoystick> j = Make();
    const std::string a = j->ForbidJosystick();
    const std::string b = j->ForbidJosystick();
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(a, uuid)) << a;
    EXPECT_TRUE(std::regex_match(b, uuid)) << b;
    EXPECT_NE(a, b);
    EXPECT_TRUE(j->IsForBid());

    // Locked: a press is refused and raises nothing.
    Finger(TouchAction::Down, {20, 0});
    EXPECT_TRUE(mLog->Contains("joystick is forbid!"));
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(j->IsHolding());
    Finger(TouchAction::Up, {20, 0});

    // An unknown key is ignored and leaves both locks in place.
    j->ActivizeJosystick("not-a-key");
    j->ActivizeJosystick(a);
    EXPECT_TRUE(j->IsForBid());
    j->ActivizeJosystick(a);  // given back twice: still b's lock
    EXPECT_TRUE(j->IsForBid());
    j->ActivizeJosystick(b);
    EXPECT_FALSE(j->IsForBid());
    EXPECT_TRUE(j->Keys().empty());
}

TEST_F(UIJoystickTest, ADragOrAReleaseWhileLockedIsIgnoredAndHoldingResumesAfterTheLock) {
    Ref<UIJoystick> j = Make();
    Finger(TouchAction::Down, {20, 0});
    const std::string key = j->ForbidJosystick();
    events.clear();
    const glm::vec2 axis = j->JoystickAxis();
    const glm::vec3 thumb = j->thumb->GetTransform().LocalPosition();
    Finger(TouchAction::Move, {60, 30});
    EXPECT_EQ(j->JoystickAxis(), axis) << "a locked joystick does not move";
    EXPECT_EQ(j->thumb->GetTransform().LocalPosition(), thumb);
    Finger(TouchAction::Up, {60, 30});
    Step(2);
    EXPECT_TRUE(j->IsHolding());
    EXPECT_TRUE(events.empty());

    j->ActivizeJosystick(key);
    Step(2);
    EXPECT_EQ(Count("hold"), 2u);
}

TEST_F(UIJoystickTest, Axis2AngleMeasuresFromStraightUpTowardTheRight) {
    struct Case {
        glm::vec2 axis;
        float degrees;
    };
    // The results match atan2(x, y), with x first: left is -90 rather than 270, and straight down
    // is +180.
    for (const Case& c : {Case{{1, 0}, 90}, {{0, 1}, 0}, {{0, -1}, 180}, {{-1, 0}, -90}, {{1, 1}, 45}}) {
        EXPECT_NEAR(UIJoystick::Axis2Angle(c.axis, true), c.degrees, 1e-4f) << c.axis.x << "," << c.axis.y;
    }
    // With false the angle stays in radians, here a quarter turn, pi / 2.
    EXPECT_NEAR(UIJoystick::Axis2Angle({1, 0}, false), 1.5707964f, 1e-6f);
}

}  // namespace
}  // namespace movementtest
