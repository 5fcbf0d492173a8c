// Buttons, input fields, tweens, add-child and the script helpers.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/prefab.h"
#include "engine/core/time.h"
#include "engine/ui/tween_alpha.h"
#include "engine/ui/tween_scale.h"
#include "engine/ui/ui_automation.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_key_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_tools.h"
#include "ui_fixture.h"

namespace enginetest {

using namespace engine;

namespace {

// Places and sizes below are UI units from the screen's centre, and one step is a frame of 0.02 s.
// Injected input takes effect when the next step runs.
class UIWidgetsTest : public UIFixture {};

TEST_F(UIWidgetsTest, ScriptClickReachesTheNamedButtonThroughTheUICamera) {
    Ref<GameObject> go = Widget("JoinButton", -300, 200, 160, 60, 3);
    Ref<UIButton> button = go->AddComponent<UIButton>();
    int clicks = 0;
    int owner = 0;
    button->onClick.Add(&owner, [&] { ++clicks; });

    // True says that an active button of that name was found, not that it was clicked. The press
    // comes in the first step and the release, which makes the click, in the second.
    EXPECT_TRUE(UIAutomation::Click("JoinButton"));
    Step();
    EXPECT_EQ(clicks, 0);  // pressed only
    Step();
    EXPECT_EQ(clicks, 1);

    // A disabled button is still found by name, so the call succeeds while the count stays at 1.
    button->SetIsEnabled(false);
    EXPECT_TRUE(UIAutomation::Click("JoinButton"));
    Step(2);
    EXPECT_EQ(clicks, 1);

    // Covered by a higher widget: the click goes to what is on top.
    button->SetIsEnabled(true);
    // Same centre as the button, larger on both axes and at depth 10 against 3, so a touch at the
    // button's position meets this widget first.
    Widget("Cover", -300, 200, 400, 400, 10);
    UIAutomation::Click("JoinButton");
    Step(2);
    EXPECT_EQ(clicks, 1);

    std::string error;
    // An inactive object is not found at all. The reason goes into the string if one is passed;
    // the calls above leave it out.
    go->SetActive(false);
    EXPECT_FALSE(UIAutomation::Click("JoinButton", &error));
    EXPECT_EQ(error, "no active button named JoinButton");
    EXPECT_FALSE(UIAutomation::Click("Nothing", &error));
}

TEST_F(UIWidgetsTest, KeyShortcutPressesOnlyTheTopmostButtonOncePerPress) {
    // A screen's main button under a message box whose close button takes
    // the same key and hides the box.
    int joins = 0, closes = 0, owner = 0;
    Ref<GameObject> join = Widget("Join", 0, 0, 160, 60, 5);
    join->AddComponent<UIButton>()->onClick.Add(&owner, [&] { ++joins; });
    join->AddComponent<UIKeyButton>()->mKey = KeyCode::Return;
    Ref<GameObject> box = Widget("Box", 0, 0, 400, 300, 100);
    Ref<GameObject> close = Widget("Close", 0, -90, 160, 60, 102, box);
    close->AddComponent<UIButton>()->onClick.Add(&owner, [&] {
        ++closes;
        box->SetActive(false);
    });
    close->AddComponent<UIKeyButton>()->mKey = KeyCode::Return;
    // Each UIKeyButton holds one key, so a button that answers to two keys carries two components.
    close->AddComponent<UIKeyButton>()->mKey = KeyCode::Escape;

    Input::InjectKey(KeyCode::Return, true);
    // The callback hides the box in the middle of the hold, which leaves Join on top while Return
    // is still down. A shortcut that looked at the held state instead of the new press would fire
    // Join in the second frame.
    Step(3);  // held: one press
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(joins, 0) << "the press that closed the box must not reach the screen behind it";
    Input::InjectKey(KeyCode::Return, false);
    // Releasing Return here is what makes its next press, after the Escape check, count as a new
    // one.
    Input::InjectKey(KeyCode::Escape, true);
    Step();
    EXPECT_EQ(closes, 1);  // the box is gone: Escape has no taker left
    Input::InjectKey(KeyCode::Return, true);
    Step();
    EXPECT_EQ(joins, 1);

    // Covered by a panel without a shortcut of its own for the key (a form
    // open over the screen): the press reaches nothing.
    Ref<GameObject> form = Widget("Form", 0, 0, 500, 400, 200);
    // The key is still down from the last press, so it needs a release and a step before it can be
    // pressed anew.
    Input::InjectKey(KeyCode::Return, false);
    Step();
    Input::InjectKey(KeyCode::Return, true);
    Step();
    EXPECT_EQ(joins, 1);
    // With the form out of the way, the disabled state alone must stop the next press.
    form->SetActive(false);

    // A disabled button takes no shortcut.
    join->GetComponent<UIButton>()->SetIsEnabled(false);
    Input::InjectKey(KeyCode::Return, false);
    Step();
    Input::InjectKey(KeyCode::Return, true);
    Step();
    EXPECT_EQ(joins, 1);
}

TEST_F(UIWidgetsTest, InputFieldTakesFocusTypedTextAndItsLimit) {
    Ref<GameObject> go = Widget("NickNameInput", 0, 0, 300, 50, 1);
    // The test does not link this child label to the input, yet the field's text is expected to
    // show up in it.
    Ref<GameObject> labelGo = GameObject::Create("Label", Ref<Transform>(&go->GetTransform()));
    Ref<UILabel> label = labelGo->AddComponent<UILabel>();
    Ref<UIInput> input = go->AddComponent<UIInput>();
    int changes = 0;
    int submits = 0;
    int owner = 0;
    input->onChange.Add(&owner, [&] { ++changes; });
    input->onSubmit.Add(&owner, [&] { ++submits; });
    input->SetCharacterLimit(6);

    Input::InjectText("ignored");  // not focused yet
    Step();
    EXPECT_EQ(input->Value(), "");

    Tap(0, 0);
    EXPECT_TRUE(input->IsSelected());
    // Five characters in six bytes. The limit of 6 counts characters, so one more still fits: of
    // XYZ the X is taken and YZ is dropped. A limit in bytes would already be full.
    Input::InjectText("h\xC3\xA9llo\n");  // the newline is not text
    Step();
    EXPECT_EQ(input->Value(), "h\xC3\xA9llo");
    EXPECT_EQ(label->Text(), "h\xC3\xA9llo");
    Input::InjectText("XYZ");  // past the limit of 6 characters
    Step();
    EXPECT_EQ(input->Value(), "h\xC3\xA9lloX");
    Input::InjectKey(KeyCode::Backspace, true);
    Step();
    Input::InjectKey(KeyCode::Backspace, false);
    Step();
    EXPECT_EQ(input->Value(), "h\xC3\xA9llo");
    Input::InjectKey(KeyCode::Return, true);
    Step();
    EXPECT_EQ(submits, 1);
    // One change per edit, not per character: the first text, the clipped X and the backspace.
    // Return adds none.
    EXPECT_EQ(changes, 3);

    // The field is 300 wide and ends at x = 150, so this point lies outside it.
    Tap(400, 0);  // a press elsewhere takes the focus away
    EXPECT_FALSE(input->IsSelected());
    // Setting text by name needs no focus and reaches the label without a step. The name has six
    // characters, just within the limit.
    EXPECT_TRUE(UIAutomation::SetInputText("NickNameInput", "Tanker"));
    EXPECT_EQ(label->Text(), "Tanker");
    EXPECT_FALSE(UIAutomation::SetInputText("Missing", "x"));
    input->SetSelected(true);
    EXPECT_EQ(UICamera::SelectedObject(), go);
}

TEST_F(UIWidgetsTest, TweensReachTheirEndAndFinishOnce) {
    Ref<GameObject> go = Widget("Light", 0, 0, 10, 10, 0);
    Ref<UIWidget> widget = go->GetComponent<UIWidget>();
    widget->SetAlpha(0.8f);
    // 0.09 s: done in the fifth frame of 0.02 s, clear of rounding.
    Ref<TweenAlpha> fade = TweenAlpha::Begin(*go, 0.09f, 0.0f);
    // Begin takes the widget's current alpha as the start value.
    EXPECT_FLOAT_EQ(fade->From(), 0.8f);
    int finished = 0;
    int owner = 0;
    fade->onFinished.Add(&owner, [&] {
        ++finished;
        go->SetActive(false);
    });
    Step(2);
    // Linear progress: after 0.04 s of 0.09 s the alpha is 0.8 * 0.556, about 0.444.
    EXPECT_NEAR(widget->Alpha(), 0.8f * (1.0f - 0.04f / 0.09f), 1e-4f);
    Step(3);
    // Exact comparison, because the fifth frame passes the end (0.10 s against 0.09 s) and the
    // value must stop on the target, not overshoot it.
    EXPECT_EQ(widget->Alpha(), 0.0f);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(fade->Enabled());
    // The finished tween has switched itself off, so showing the object again must not replay it
    // or call back a second time.
    go->SetActive(true);
    Step(5);
    EXPECT_EQ(finished, 1);

    // Replayed from the beginning it runs and finishes again.
    fade->ResetToBeginning();
    // The reset writes the start value at once, without waiting for a step; the playing starts
    // with PlayForward.
    EXPECT_FLOAT_EQ(widget->Alpha(), 0.8f);
    fade->PlayForward();
    Step(5);
    EXPECT_EQ(finished, 2);
    // The callback is still attached and hid the object again at the second finish; the next tween
    // needs it active.
    go->SetActive(true);

    // Game time: with time stopped a tween stands still.
    Ref<TweenScale> grow = TweenScale::Begin(*go, 0.09f, glm::vec3(3.0f));
    // Ten frames would be twice the time the tween needs if it ran on real time.
    Time::SetTimeScale(0.0f);
    Step(10);
    EXPECT_EQ(go->GetTransform().LocalScale(), glm::vec3(1.0f));
    Time::SetTimeScale(1.0f);
    Step(5);
    EXPECT_EQ(go->GetTransform().LocalScale(), glm::vec3(3.0f));
    // Reverse play goes from the end value back to the start in the same 0.09 s.
    grow->PlayReverse();
    Step(5);
    EXPECT_EQ(go->GetTransform().LocalScale(), glm::vec3(1.0f));

    // A disabled tween does not play until enabled.
    Ref<GameObject> hint = Widget("Hint", 0, 0, 10, 10, 0);
    Ref<TweenScale> pulse = hint->AddComponent<TweenScale>();
    pulse->SetEnabled(false);
    pulse->SetTo(glm::vec3(2.0f));
    Step(60);
    EXPECT_EQ(hint->GetTransform().LocalScale(), glm::vec3(1.0f));
}

TEST_F(UIWidgetsTest, AddChildPlacesTheInstanceUnderTheParent) {
    Ref<GameObject> parent = Widget("Names", 100, 100, 10, 10, 0);
    parent->GetTransform().SetLocalScale(glm::vec3(2.0f));
    auto prefab = Prefab::Create("HeadName", [] {
        Ref<GameObject> tag = GameObject::Create("HeadName");
        tag->GetTransform().SetLocalPosition({5, 5, 5});
        tag->AddComponent<UILabel>()->SetText("?");
        return tag;
    });
    Ref<GameObject> tag = UITools::AddChild(parent, prefab);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->GetTransform().Parent(), &parent->GetTransform());
    // The prefab's own offset of (5, 5, 5) is dropped. Had it been kept, the parent's scale of 2
    // would put the tag at (110, 110, 10).
    EXPECT_EQ(tag->GetTransform().LocalPosition(), glm::vec3(0.0f));
    EXPECT_EQ(tag->GetTransform().Position(), glm::vec3(100, 100, 0));
    EXPECT_TRUE(tag->GetComponent<UILabel>());

    Log::Capture capture;
    // A missing prefab and a missing parent each give an empty reference and one log line.
    EXPECT_FALSE(UITools::AddChild(parent, PrefabPtr{}));
    EXPECT_FALSE(UITools::AddChild(Ref<GameObject>{}, prefab));
    EXPECT_EQ(capture.Sink().Lines().size(), 2u);
}

TEST_F(UIWidgetsTest, AlphaFadesChildrenAndTheDrawListIsInDepthOrder) {
    Ref<GameObject> panel = Widget("Panel", 0, 0, 100, 100, 4);
    Ref<GameObject> icon = Widget("Icon", 10, 0, 20, 20, 1, panel);
    Ref<GameObject> back = Widget("Back", 0, 0, 500, 500, 1);
    panel->GetComponent<UIWidget>()->SetAlpha(0.5f);
    icon->GetComponent<UIWidget>()->SetAlpha(0.5f);
    // The final alpha is the widget's own times its parent's: 0.5 * 0.5.
    EXPECT_FLOAT_EQ(icon->GetComponent<UIWidget>()->FinalAlpha(), 0.25f);

    std::vector<std::string> order;
    for (const auto& w : UIWidget::DrawList(*mRoot)) order.push_back(w->Name());
    // Lowest depth first, and depth is not relative to the parent: Icon at 1 comes before its own
    // parent at 4. Icon and Back share a depth, and Icon, made earlier, stays in front in the
    // list.
    EXPECT_EQ(order, (std::vector<std::string>{"Icon", "Back", "Panel"}));

    const auto corners = icon->GetComponent<UIWidget>()->WorldCorners();
    // Corner 0 has the lowest x and y, corner 2 the highest: a 20 x 20 icon centred at (10, 0)
    // spans 0 to 20 across and -10 to 10 up.
    EXPECT_EQ(corners[0], glm::vec3(0, -10, 0));
    EXPECT_EQ(corners[2], glm::vec3(20, 10, 0));
}

}  // namespace
}  // namespace enginetest
