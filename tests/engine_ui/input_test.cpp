/*
 * Checks how injected touches, mouse and key events become the state that game code reads. The
 * inject calls only queue; BeginFrame applies what fits into one frame and leaves the rest for
 * later ones, so the tests alternate between injecting, starting a frame and reading. Presses and
 * releases are kept apart, while moves in a row may merge. The input state is static, so the
 * fixture resets it around each test. The last test covers the parsing of key names.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace enginetest {

using namespace engine;

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }

    // Returns null when the finger has no touch in this frame. The tests look it up again after
    // each BeginFrame instead of keeping the pointer.
    static const Touch* Finger(int id) {
        for (const Touch& t : Input::Touches()) {
            if (t.fingerId == id) return &t;
        }
        return nullptr;
    }
};

TEST_F(InputTest, TouchPhasesFollowTheFramesAndCoalesceMoves) {
    Input::InjectTouch(TouchAction::Down, {10, 20});
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(10, 20));

    // A frame without events turns Began into Stationary; the touch itself stays as long as the
    // finger is down.
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

    Input::InjectTouch(TouchAction::Move, {15, 20});
    Input::InjectTouch(TouchAction::Move, {18, 24});
    // Both moves land in one frame. The delta is measured from the position of the previous frame,
    // (18, 24) - (10, 20) = (8, 4), not from the move in between.
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(18, 24));
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(8, 4));

    Input::InjectTouch(TouchAction::Up, {18, 24});
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

    // Ended lasts for one frame, and the touch is gone in the next.
    Input::BeginFrame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

// Events injected between two frames must never cancel out: each press,
// drag and release is seen in a frame of its own.
TEST_F(InputTest, EventsInjectedAtOnceSpreadOverFrames) {
    // phases holds what is seen in successive frames. It can be shorter than actions: the drag has
    // four actions but three phases, because its two moves merge.
    struct Case {
        const char* name;
        std::vector<TouchAction> actions;
        std::vector<TouchPhase> phases;
    };
    const Case cases[] = {
        {"tap", {TouchAction::Down, TouchAction::Up}, {TouchPhase::Began, TouchPhase::Ended}},
        {"drag", {TouchAction::Down, TouchAction::Move, TouchAction::Move, TouchAction::Up},
         {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended}},
        {"two taps", {TouchAction::Down, TouchAction::Up, TouchAction::Down, TouchAction::Cancel},
         {TouchPhase::Began, TouchPhase::Ended, TouchPhase::Began, TouchPhase::Canceled}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input::Reset();
        float x = 0;
        // x grows by 5 with each event, so every action comes at a new place. The release also
        // moves the finger, and still has to show as Ended, not as Moved.
        for (TouchAction a : c.actions) Input::InjectTouch(a, {x += 5, 0}, 3);
        for (TouchPhase expected : c.phases) {
            Input::BeginFrame();
            const Touch* t = Finger(3);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->phase, expected);
        }
        // The last expected phase has used up the queue, so no event was left behind or delayed by
        // a further frame.
        EXPECT_FALSE(Input::HasPendingEvents());
        Input::BeginFrame();
        EXPECT_EQ(Input::TouchCount(), 0);
    }
}

TEST_F(InputTest, FingersAreIndependentAndStrayEventsAreDropped) {
    Input::InjectTouch(TouchAction::Move, {1, 1}, 7);  // finger 7 is not down
    Input::InjectTouch(TouchAction::Up, {1, 1}, 7);
    Input::InjectTouch(TouchAction::Down, {100, 100}, 1);
    Input::InjectTouch(TouchAction::Down, {200, 100}, 2);
    // Finger 1 goes down and up before the first frame. Its release waits for the next one, so
    // both fingers are counted now, and finger 2 is not held back by it.
    Input::InjectTouch(TouchAction::Up, {100, 100}, 1);
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 2);

    // The delta of 10 is the way from 200 to 210, so the touch goes on and does not start anew.
    Input::InjectTouch(TouchAction::Down, {210, 100}, 2);  // already down: a move
    Input::BeginFrame();
    EXPECT_EQ(Finger(1)->phase, TouchPhase::Ended);
    EXPECT_EQ(Finger(2)->phase, TouchPhase::Moved);
    EXPECT_EQ(Finger(2)->deltaPosition, glm::vec2(10, 0));
    EXPECT_EQ(Finger(7), nullptr);
}

TEST_F(InputTest, MouseClickBetweenFramesIsAPressThenARelease) {
    Input::InjectMouseMove({30, 40});
    Input::InjectMouseButton(MouseButton::Left, true);
    Input::InjectMouseMove({50, 40});
    Input::InjectMouseButton(MouseButton::Left, false);

    // The frame stops at the press. The later move waits together with the release, or the click
    // would seem to happen at (50, 40).
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown(MouseButton::Left));
    EXPECT_TRUE(Input::GetMouseButton(MouseButton::Left));
    EXPECT_EQ(Input::MousePosition(), glm::vec2(30, 40));  // where it was pressed

    Input::BeginFrame();
    EXPECT_FALSE(Input::GetMouseButtonDown(MouseButton::Left));
    EXPECT_TRUE(Input::GetMouseButtonUp(MouseButton::Left));
    EXPECT_FALSE(Input::GetMouseButton(MouseButton::Left));
    EXPECT_EQ(Input::MousePosition(), glm::vec2(50, 40));
    EXPECT_EQ(Input::MouseDelta(), glm::vec2(20, 0));

    Input::BeginFrame();
    EXPECT_FALSE(Input::GetMouseButtonUp(MouseButton::Left));
}

TEST_F(InputTest, KeysAndAxes) {
    Input::InjectKey(KeyCode::D, true);
    Input::InjectKey(KeyCode::Space, true);
    // Press and release of one key in the same batch are split like a click: down in this frame,
    // up in the next.
    Input::InjectKey(KeyCode::Space, false);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::D));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);

    // D is still held, so left and right add up to 0, while S alone gives -1.
    Input::InjectKey(KeyCode::LeftArrow, true);
    Input::InjectKey(KeyCode::S, true);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKey(KeyCode::D));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::D));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);  // both directions held
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), -1.0f);

    Input::InjectKey(KeyCode::D, false);
    // With D released, LeftArrow is left. GetAxis jumps straight to -1, without easing towards it.
    Input::BeginFrame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), -1.0f);

    Log::Capture capture;
    // An unknown axis reads as 0 and is logged, so a wrong name does not stop the caller.
    EXPECT_EQ(Input::GetAxis("Jump"), 0.0f);
    EXPECT_TRUE(capture.Contains("Unknown axis|Jump"));
}

TEST(KeyCodeTest, NamesParseIgnoringCaseWithAliases) {
    struct Case {
        const char* text;
        KeyCode key;
    };
    for (const Case& c : {Case{"A", KeyCode::A}, Case{"space", KeyCode::Space}, Case{"LEFTARROW", KeyCode::LeftArrow},
                          Case{"Enter", KeyCode::Return}, Case{"esc", KeyCode::Escape}, Case{"7", KeyCode::Alpha7},
                          Case{"F12", KeyCode::F12}}) {
        KeyCode k = KeyCode::None;
        EXPECT_TRUE(ParseKeyCode(c.text, k)) << c.text;
        EXPECT_EQ(k, c.key) << c.text;
    }
    // Starts from a real key to show that a failed parse leaves the output untouched. "None" is
    // refused like an unknown name, although the enum has that value.
    KeyCode k = KeyCode::Q;
    EXPECT_FALSE(ParseKeyCode("NoSuchKey", k));
    EXPECT_FALSE(ParseKeyCode("", k));
    EXPECT_FALSE(ParseKeyCode("None", k));
    EXPECT_EQ(k, KeyCode::Q);
    EXPECT_EQ(KeyCodeName(KeyCode::UpArrow), "UpArrow");
}

}  // namespace
}  // namespace enginetest
