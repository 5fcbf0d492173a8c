/*
 * Drives a UI camera with injected touches and mouse input and compares what the widgets hear,
 * event by event, with an exact list. Input goes in at UI points turned to screen pixels by the
 * fixture, is dispatched when the engine steps a frame, and comes out as strings and drag deltas
 * in an EventRecorder or as calls to a listener's handlers. An injected action therefore has no
 * visible effect until a step follows it. The last two tests leave input aside and check how the
 * UI root sizes the cameras below it.
 */
#include "engine/ui/ui_camera.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/ui/ui_event_listener.h"
#include "ui_fixture.h"

namespace enginetest {

using namespace engine;

namespace {

using Events = std::vector<std::string>;

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class UICameraTest : public UIFixture {};

TEST_F(UICameraTest, TouchGoesToTheTopmostWidgetUnderIt) {
    // low and high overlap at the origin; late and early tie in depth.
    auto low = Widget("low", 0, 0, 200, 200, 1)->AddComponent<EventRecorder>();
    auto high = Widget("high", 0, 0, 100, 100, 5)->AddComponent<EventRecorder>();
    // Same place and same depth, so only the order of creation can decide between these two; the
    // one made later is expected to win.
    auto early = Widget("early", 300, 0, 100, 100, 2)->AddComponent<EventRecorder>();
    auto late = Widget("late", 300, 0, 100, 100, 2)->AddComponent<EventRecorder>();

    struct Case {
        float x, y;
        const char* expected;  // object name, or "" for none
    };
    // high spans -50 to 50 and low -100 to 100 on both axes, so (49, -49) is still on high while
    // (60, 0) has left it for low. (150, 0) lies in the gap between low, ending at 100, and the
    // tied pair, starting at 250.
    for (const Case& c : {Case{0, 0, "high"}, Case{49, -49, "high"}, Case{60, 0, "low"}, Case{-99, 99, "low"},
                          Case{300, 0, "late"}, Case{150, 0, ""}, Case{0, 250, ""}}) {
        Ref<GameObject> hit = UICamera::Raycast(ScreenOf(c.x, c.y));
        // A null hit is turned into an empty name, so that a miss compares like the other cases
        // instead of dereferencing nothing.
        EXPECT_EQ(hit ? hit->Name() : std::string(), c.expected) << c.x << "," << c.y;
    }

    Tap(0, 0);
    EXPECT_EQ(high->events, (Events{"select", "press", "release", "click"}));
    EXPECT_TRUE(low->events.empty());
    Tap(300, 0);
    EXPECT_EQ(late->events, (Events{"select", "press", "release", "click"}));
    EXPECT_TRUE(early->events.empty());
    // Selection stays with a widget after its click and leaves it only when another one is
    // pressed, hence the late deselect here.
    EXPECT_EQ(high->events.back(), "deselect");
}

TEST_F(UICameraTest, DragReportsDeltasAndOnlyAShortPressOnTheSameObjectClicks) {
    auto rec = Widget("pad", 0, 0, 400, 300, 0)->AddComponent<EventRecorder>();

    // One action per frame, so that each move yields a drag of its own and the deltas can be told
    // apart.
    Input::InjectTouch(TouchAction::Down, ScreenOf(0, 0));
    Step();
    Input::InjectTouch(TouchAction::Move, ScreenOf(3, 0));
    Step();
    Input::InjectTouch(TouchAction::Move, ScreenOf(3, 5));
    Step();
    Step();  // stationary: no drag
    Input::InjectTouch(TouchAction::Up, ScreenOf(4, 5));  // moved on release: one last drag
    Step();
    EXPECT_EQ(rec->events, (Events{"select", "press", "drag", "drag", "drag", "release", "click"}));
    // Deltas are screen pixels since the previous position, not since the press: 3 units right is
    // (6, 0), 5 units up is (0, 10), and the last unit on release is (2, 0).
    EXPECT_EQ(rec->drags, (std::vector<glm::vec2>{{6, 0}, {0, 10}, {2, 0}}));

    // Thresholds are in screen pixels: two per UI unit here.
    struct Case {
        const char* name;
        float toX, toY;  // where the finger lifts, UI units
        float threshold;
        TouchAction up;
        bool click;
    };
    // The pad reaches 200 units to the side. 15 units are 30 pixels, under 40; 30 units are 60,
    // over it. With the threshold at 1000 distance no longer decides: 190 units is still on the
    // pad and clicks, 250 is off it and does not.
    for (const Case& c : {Case{"within threshold", 15, 0, 40, TouchAction::Up, true},
                          Case{"strayed too far", 30, 0, 40, TouchAction::Up, false},
                          Case{"far but still on the pad", 190, 0, 1000, TouchAction::Up, true},
                          Case{"off the pad", 250, 0, 1000, TouchAction::Up, false},
                          Case{"cancelled", 0, 0, 40, TouchAction::Cancel, false}}) {
        SCOPED_TRACE(c.name);
        rec->events.clear();
        mUICamera->SetTouchClickThreshold(c.threshold);
        Input::InjectTouch(TouchAction::Down, ScreenOf(0, 0));
        Input::InjectTouch(TouchAction::Move, ScreenOf(c.toX, c.toY));
        Input::InjectTouch(c.up, ScreenOf(c.toX, c.toY));
        Step(3);
        // The click has to be the last event, after the release; the drags before it are left out
        // of the comparison.
        const bool clicked = !rec->events.empty() && rec->events.back() == "click";
        EXPECT_EQ(clicked, c.click);
        // The release is due in each case, the cancelled one too, so a widget shown as pressed can
        // always go back.
        EXPECT_NE(std::find(rec->events.begin(), rec->events.end(), "release"), rec->events.end());
    }
}

// The widget under a held finger is replaced (its screen rebuilt): the new
// one takes the finger over, as pressed where it went down and dragged to
// where it is, and hears the rest of it. A finger that pressed nothing, or
// whose widget still lives, is not taken.
TEST_F(UICameraTest, AWidgetRebuiltUnderAHeldFingerTakesItOver) {
    Ref<GameObject> old = Widget("old", 0, 0, 200, 200, 1);
    Input::InjectTouch(TouchAction::Down, ScreenOf(0, 0), 1);
    Input::InjectTouch(TouchAction::Down, ScreenOf(150, 150), 2);  // on nothing
    Step();
    Input::InjectTouch(TouchAction::Move, ScreenOf(10, 0), 1);
    Step();
    // live lies under the finger as well, but the finger's own widget still exists, so there is
    // nothing to take over.
    auto live = Widget("live", 0, 0, 200, 200, 0)->AddComponent<EventRecorder>();
    EXPECT_EQ(UICamera::AdoptOrphanPointers(Ref<GameObject>(&live->GetGameObject())), 0);  // old still there
    Object::Destroy(old);
    Object::Destroy(Ref<GameObject>(&live->GetGameObject()));
    Step();
    // Large enough to reach (150, 150), where finger 2 is held. The count of 1 below thus shows
    // that a finger which pressed nothing is left alone even when the new widget covers it.
    auto fresh = Widget("fresh", 0, 0, 400, 400, 1)->AddComponent<EventRecorder>();
    EXPECT_EQ(UICamera::AdoptOrphanPointers(Ref<GameObject>(&fresh->GetGameObject())), 1);
    EXPECT_EQ(fresh->events, (Events{"press", "drag"}));
    // The way from the press at (0, 0) to the present (10, 0) arrives as a single drag of 20
    // pixels. No select is sent with the takeover.
    EXPECT_EQ(fresh->drags, (std::vector<glm::vec2>{{20, 0}}));
    EXPECT_EQ(UICamera::AdoptOrphanPointers(Ref<GameObject>(&fresh->GetGameObject())), 0);  // taken once
    Input::InjectTouch(TouchAction::Move, ScreenOf(20, 0), 1);
    Step();
    Input::InjectTouch(TouchAction::Up, ScreenOf(20, 0), 1);
    Input::InjectTouch(TouchAction::Up, ScreenOf(150, 150), 2);
    Step(2);
    // A single release: finger 2 lifts over fresh too, but it never belonged to it.
    EXPECT_EQ(fresh->events, (Events{"press", "drag", "drag", "release", "click"}));
}

TEST_F(UICameraTest, InactiveOrDisabledReceiversHearNothing) {
    auto under = Widget("under", 0, 0, 200, 200, 0)->AddComponent<EventRecorder>();
    Ref<GameObject> top = Widget("top", 0, 0, 200, 200, 9);
    auto topRec = top->AddComponent<EventRecorder>();

    // An inactive object stops taking touches, so the tap falls through to the widget below in
    // spite of the depth of 9.
    top->SetActive(false);
    Tap(0, 0);
    EXPECT_TRUE(topRec->events.empty());
    EXPECT_EQ(under->events, (Events{"select", "press", "release", "click"}));

    // Deactivated while pressed: the release and click are not delivered.
    top->SetActive(true);
    Input::InjectTouch(TouchAction::Down, ScreenOf(0, 0));
    Step();
    top->SetActive(false);
    Input::InjectTouch(TouchAction::Up, ScreenOf(0, 0));
    Step();
    EXPECT_EQ(topRec->events, (Events{"select", "press"}));

    // A disabled receiver is skipped; a disabled collider takes no touch.
    top->SetActive(true);
    topRec->events.clear();
    // Only the recorder is switched off; the collider of top still catches the tap.
    topRec->SetEnabled(false);
    Tap(0, 0);
    EXPECT_TRUE(topRec->events.empty());
    // Drops what under heard since its first tap, so that the list below holds the last tap alone.
    // It starts with a select again because the press on top had taken the selection away.
    under->events.clear();
    top->GetComponent<UIBoxCollider>()->SetEnabled(false);
    Tap(0, 0);
    EXPECT_EQ(under->events, (Events{"select", "press", "release", "click"}));
}

TEST_F(UICameraTest, ListenerSeesTheCurrentTouchInScreenAndUISpace) {
    Ref<GameObject> pad = Widget("pad", 100, 50, 300, 300, 0);
    Ref<UIEventListener> listener = UIEventListener::Get(*pad);
    EXPECT_EQ(UIEventListener::Get(*pad), listener);  // gets, does not add twice

    std::vector<glm::vec3> uiPoints;
    std::vector<bool> presses;
    // The handlers hold references to locals of this test, so the frames that call them must be
    // stepped before it returns.
    listener->onPress = [&](Ref<GameObject> go, bool pressed) {
        EXPECT_EQ(go, pad);
        presses.push_back(pressed);
        // Read inside the handler, while the touch being dispatched is the current one. Converting
        // it back through the current camera must give the UI point that ScreenOf started from.
        const glm::vec2 screen = UICamera::CurrentTouch().pos;
        uiPoints.push_back(UICamera::CurrentCamera()->ScreenToWorldPoint({screen, 0.0f}));
    };
    glm::vec2 dragged{0.0f};
    listener->onDrag = [&](Ref<GameObject>, glm::vec2 delta) { dragged += delta; };

    Input::InjectTouch(TouchAction::Down, ScreenOf(120, 80), 4);
    Input::InjectTouch(TouchAction::Move, ScreenOf(130, 60), 4);
    Input::InjectTouch(TouchAction::Up, ScreenOf(130, 60), 4);
    Step(3);
    EXPECT_EQ(presses, (std::vector<bool>{true, false}));
    ASSERT_EQ(uiPoints.size(), 2u);
    EXPECT_NEAR(uiPoints[0].x, 120.0f, 1e-3f);
    EXPECT_NEAR(uiPoints[0].y, 80.0f, 1e-3f);
    EXPECT_NEAR(uiPoints[1].x, 130.0f, 1e-3f);
    // 10 units right and 20 down at two pixels per unit; the lift at the same spot adds nothing to
    // the sum.
    EXPECT_EQ(dragged, glm::vec2(20, -40));  // screen pixels
    // The id outlives the dispatch: it can still be read after the finger has been lifted.
    EXPECT_EQ(UICamera::CurrentTouchID(), 4);
}

TEST_F(UICameraTest, MouseIsAPointerOfItsOwnBesideTouches) {
    auto left = Widget("left", -200, 0, 100, 100, 0)->AddComponent<EventRecorder>();
    auto right = Widget("right", 200, 0, 100, 100, 0)->AddComponent<EventRecorder>();

    // Finger 0 is used on purpose beside the mouse: the two would disturb each other if they
    // shared one pointer state.
    Input::InjectTouch(TouchAction::Down, ScreenOf(-200, 0), 0);
    Input::InjectMouseMove(ScreenOf(200, 0));
    Input::InjectMouseButton(MouseButton::Left, true);
    Step();
    Input::InjectMouseMove(ScreenOf(205, 0));
    Step();
    Input::InjectMouseButton(MouseButton::Left, false);
    Input::InjectTouch(TouchAction::Up, ScreenOf(-200, 0), 0);
    Step();
    // Selection is shared between pointers while the press is not. The mouse press on right
    // deselects left, yet the finger held there still gets its release and click.
    EXPECT_EQ(left->events, (Events{"select", "press", "deselect", "release", "click"}));
    EXPECT_EQ(right->events, (Events{"select", "press", "drag", "release", "click"}));
}

TEST_F(UICameraTest, AThrowingHandlerIsLoggedAndTheRestStillHear) {
    Ref<GameObject> pad = Widget("pad", 0, 0, 100, 100, 0);
    // Added before the recorder and throws on press and release alike, so the recorder's full list
    // shows that neither call cut the dispatch short.
    UIEventListener::Get(*pad)->onPress = [](Ref<GameObject>, bool) { throw std::runtime_error("boom"); };
    auto rec = pad->AddComponent<EventRecorder>();
    Log::Capture capture;
    Tap(0, 0);
    EXPECT_EQ(rec->events, (Events{"select", "press", "release", "click"}));
    EXPECT_TRUE(capture.Contains("boom"));
}

TEST_F(UICameraTest, TheRootSizesTheCameraToTheVirtualScreen) {
    struct Case {
        int w, h;
        UIRoot::Scaling style;
        float virtualW, virtualH;
    };
    // Constrained keeps the height at 640 and derives the width: 1920 / 1080 x 640 = 1137.78.
    // Flexible takes the screen's own size. The last two cases share one screen size, so there the
    // style alone must move the camera from 320 to 384.
    for (const Case& c : {Case{1920, 1080, UIRoot::Scaling::Constrained, 1137.7778f, 640},
                          Case{1024, 768, UIRoot::Scaling::Constrained, 853.3333f, 640},
                          Case{1024, 768, UIRoot::Scaling::Flexible, 1024, 768}}) {
        mUIRoot->SetScalingStyle(c.style);
        Screen::SetSize(c.w, c.h);
        EXPECT_NEAR(mUIRoot->VirtualSize().x, c.virtualW, 1e-3f);
        EXPECT_EQ(mUIRoot->VirtualSize().y, c.virtualH);
        // Applied on the size notification, before any frame.
        const Ref<Camera> camera = mUICamera->GetCamera();
        EXPECT_TRUE(camera->Orthographic());
        // An orthographic size is half the visible height, so a height of 640 gives 320.
        EXPECT_EQ(camera->OrthographicSize(), c.virtualH / 2);
        // The far screen corner must land half a virtual screen from the origin, which also shows
        // that the camera looks at the centre of the UI.
        const glm::vec3 corner = camera->ScreenToWorldPoint({static_cast<float>(c.w), static_cast<float>(c.h), 0});
        EXPECT_NEAR(corner.x, c.virtualW / 2, 1e-2f);
        EXPECT_NEAR(corner.y, c.virtualH / 2, 1e-2f);
    }
}

// The root finds its cameras again only when the tree changed: a camera
// added below it, or moved there, is sized by the next frame all the same.
TEST_F(UICameraTest, ACameraThatComesBelowTheRootLaterIsSizedToo) {
    // Lets the root find its first camera, so that those added below really come later.
    Engine::Step(0.02);
    Ref<GameObject> added = GameObject::Create("Added", Ref<Transform>(&mRoot->GetTransform()));
    const Ref<Camera> late = added->AddComponent<Camera>();
    Ref<GameObject> outside = GameObject::Create("Outside");
    const Ref<Camera> moved = outside->AddComponent<Camera>();
    Engine::Step(0.02);
    EXPECT_TRUE(late->Orthographic());
    EXPECT_EQ(late->OrthographicSize(), 320);
    EXPECT_FALSE(moved->Orthographic()) << "not below the root";
    // Moved two levels below the root, under an object that is itself new, so a search of direct
    // children would not find it.
    outside->GetTransform().SetParent(Ref<Transform>(&added->GetTransform()));
    Engine::Step(0.02);
    EXPECT_TRUE(moved->Orthographic());
    EXPECT_EQ(moved->OrthographicSize(), 320);
    Object::Destroy(added);
    Engine::Step(0.02);
}

}  // namespace
}  // namespace enginetest
