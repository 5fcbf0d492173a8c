#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <utility>

#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/tween_scale.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_widget.h"
#include "framework/evaluate_form.h"
#include "engine/ui/ui_automation.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "login/ui_login.h"
#include "login/ui_tips.h"
#include "login_fixture.h"

namespace logintest {

using namespace login;

namespace {

class UILoginTest : public LoginFixture {
protected:
    static engine::Ref<UILogin> Screen() { return UILogin::GetInstanceWithoutCreate(); }
    static std::string FieldText() { return Screen()->mInput->Value(); }
    static void ClickJoin() {
        std::string error;
        // A failed assertion returns from this helper only, so the calling test still runs on to
        // its own checks.
        ASSERT_TRUE(engine::UIAutomation::Click("JoinButton", &error)) << error;
        Step(3);
    }
    static int NumberAfter(const std::string& text, const std::string& prefix) {
        // The whole text must match, so "vip457" with prefix "vip" yields 457. The prefix goes
        // into the pattern unescaped and must hold no regex characters.
        EXPECT_TRUE(std::regex_match(text, std::regex(prefix + "[0-9]+"))) << text;
        return std::stoi(text.substr(prefix.size()));
    }
};

TEST_F(UILoginTest, FirstRunInventsANicknameAndJoinStoresIt) {
    Boot();
    ASSERT_TRUE(Screen());
    const int n = NumberAfter(FieldText(), "VIP_");
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 99);
    EXPECT_EQ(engine::Settings::GetString("NickName"), "");  // nothing stored yet
    EXPECT_EQ(engine::GameObject::Find("Version")->GetComponent<engine::UILabel>()->Text(), "v0.1.1");
    ClickJoin();
    EXPECT_EQ(engine::Settings::GetString("NickName"), FieldText());
    EXPECT_EQ(Manager()->mStrNickName, FieldText());
    EXPECT_EQ(Manager()->LoginState(), enLoginState_ConnectingRs);
}

// The keys' hint means nothing to a player with only fingers.
TEST_F(UILoginTest, OnATouchScreenTheLoginScreenHasNoKeyHints) {
    Boot();
    EXPECT_TRUE(engine::GameObject::Find("Controls"));
    engine::Device::SetTouchScreenOverride(true);
    Boot();
    EXPECT_FALSE(engine::GameObject::Find("Controls"));
    EXPECT_TRUE(engine::GameObject::Find("JoinButton"));
}

TEST_F(UILoginTest, EmptyNicknameCostsOneHintThenJoinsUnderAGeneratedName) {
    Boot();
    engine::UIAutomation::SetInputText("NickNameInput", "");
    auto tween = engine::GameObject::Find("NickNameInput")->GetComponent<engine::TweenScale>();
    EXPECT_FALSE(tween->Enabled());  // off until the hint
    ClickJoin();
    EXPECT_TRUE(Screen()->mNoNickTip);
    // The tween may already have finished during the steps after the click, so a factor above zero
    // also counts as having played.
    EXPECT_TRUE(tween->Enabled() || tween->Factor() > 0);
    EXPECT_EQ(Manager()->LoginState(), enLoginState_Begin);  // nothing sent
    EXPECT_EQ(engine::Settings::GetString("NickName"), "");

    ClickJoin();
    // This name is made at join time, with another prefix and range than the "VIP_" one the field
    // starts with.
    const int n = NumberAfter(engine::Settings::GetString("NickName"), "vip");
    EXPECT_GE(n, 101);
    EXPECT_LE(n, 998);
    EXPECT_EQ(FieldText(), "");  // the field is not updated
    EXPECT_EQ(Manager()->LoginState(), enLoginState_ConnectingRs);

    // Later empty joins on the same screen go at once, with no second hint.
    Manager()->mLoginState = enLoginState_Begin;
    // The state was put back to Begin by hand; otherwise the check below would pass on the
    // previous join's result.
    ClickJoin();
    EXPECT_EQ(Manager()->LoginState(), enLoginState_ConnectingRs);
}

TEST_F(UILoginTest, NoTweenGivesTheFieldTheFocusInstead) {
    Boot();
    // Without a tween the hint has nothing to play, so the handler selects the input.
    Screen()->mTween.Reset();
    engine::UIAutomation::SetInputText("NickNameInput", "");
    Screen()->OnJoinGameClick();
    EXPECT_TRUE(Screen()->mInput->IsSelected());
}

TEST_F(UILoginTest, StoredNicknameIsShownUnchangedOnTheNextLoad) {
    engine::Settings::SetString("NickName", "Tank Girl");
    Boot();
    EXPECT_EQ(FieldText(), "Tank Girl");
    engine::SceneManager::LoadScene("UILogin");
    Step(2);
    EXPECT_EQ(FieldText(), "Tank Girl");
    EXPECT_FALSE(Screen()->mNoNickTip);
}

TEST_F(UILoginTest, OpenTipsTwiceShowsTheSecondText) {
    Boot();
    Screen()->OpenTips("first");
    Screen()->OpenTips("second");
    auto tips = Screen()->mTips;
    EXPECT_TRUE(tips->IsShown());
    EXPECT_EQ(tips->Text(), "second");
    // One close is enough after two opens: the second text replaced the first rather than queueing
    // behind it.
    tips->OnCloseEvent();
    EXPECT_FALSE(tips->IsShown());
}

TEST_F(UILoginTest, FeedbackWithoutAFormDoesNothing) {
    Boot();
    std::string error;
    ASSERT_TRUE(engine::UIAutomation::Click("FeedbackButton", &error)) << error;
    Step(3);
    EXPECT_EQ(engine::SceneManager::LoadedSceneNames(), std::vector<std::string>{"UILogin"});
}

// A message box or the feedback form over the screen hides it (opaque, on
// a veil that dims the rest) and takes its input: a press where the join
// button is, or Enter, does not join.
TEST_F(UILoginTest, AnOpenDialogTakesThePressesAndKeysMeantForTheScreen) {
    Boot();
    Screen()->OpenTips("Please check your network connection.");
    Step();
    // The join button's right end, beside the box's own close button.
    std::optional<glm::vec2> join = engine::UIAutomation::ScreenPointOf(*engine::GameObject::Find("JoinButton"));
    ASSERT_TRUE(join);
    *join += glm::vec2(115.0f, 30.0f);
    const engine::Ref<engine::GameObject> hit = engine::UICamera::Raycast(*join);
    ASSERT_TRUE(hit);
    EXPECT_NE(hit->Name(), "JoinButton");
    engine::UIAutomation::InjectTouch(engine::TouchAction::Down, *join);
    Step();
    engine::UIAutomation::InjectTouch(engine::TouchAction::Up, *join);
    Step(2);
    EXPECT_EQ(Manager()->LoginState(), enLoginState_Begin);
    EXPECT_TRUE(Screen()->mTips->IsShown());
    // Past the box's edge the veil takes the press: the feedback button
    // under it stays shut.
    const std::optional<glm::vec2> feedback =
        engine::UIAutomation::ScreenPointOf(*engine::GameObject::Find("FeedbackButton"));
    ASSERT_TRUE(feedback);
    EXPECT_EQ(engine::UICamera::Raycast(*feedback)->Name(), "Dim");
    engine::UIAutomation::InjectTouch(engine::TouchAction::Down, *feedback);
    Step();
    engine::UIAutomation::InjectTouch(engine::TouchAction::Up, *feedback);
    Step(2);
    EXPECT_FALSE(Screen()->mFeedback->GetGameObject().ActiveInHierarchy());
    // Enter is the box's: it closes it, and joins nothing.
    engine::Input::InjectKey(engine::KeyCode::Return, true);
    Step();
    engine::Input::InjectKey(engine::KeyCode::Return, false);
    Step();
    EXPECT_FALSE(Screen()->mTips->IsShown());
    EXPECT_EQ(Manager()->LoginState(), enLoginState_Begin);

    std::string error;
    ASSERT_TRUE(engine::UIAutomation::Click("FeedbackButton", &error)) << error;
    Step(3);
    ASSERT_TRUE(Screen()->mFeedback->GetGameObject().ActiveInHierarchy());
    EXPECT_NE(engine::UICamera::Raycast(*join)->Name(), "JoinButton");
}

// Settings, shop and ranking have no screens yet: they show greyed and a
// press on them does nothing at all.
TEST_F(UILoginTest, ButtonsWithoutAScreenLookDisabledAndDoNothing) {
    Boot();
    for (const char* name : {"SettingsButton", "ShopButton", "RankingButton"}) {
        SCOPED_TRACE(name);
        const engine::Ref<engine::GameObject> button = engine::GameObject::Find(name);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->GetComponent<engine::UISprite>()->SpriteName(), "button_disabled");
        EXPECT_FALSE(button->GetComponent<engine::UIButton>()->IsEnabled());
        const std::optional<glm::vec2> at = engine::UIAutomation::ScreenPointOf(*button);
        ASSERT_TRUE(at);
        EXPECT_FALSE(engine::UICamera::Raycast(*at)) << "a press there presses nothing";
    }
    EXPECT_EQ(engine::GameObject::Find("FeedbackButton")->GetComponent<engine::UISprite>()->SpriteName(), "button");
}

// A portrait window shows the whole login screen: the version, the
// feedback button and the greyed ones included.
TEST_F(UILoginTest, APortraitScreenShowsEveryPartOfTheLoginScreen) {
    Boot();
    for (const auto& [w, h] : {std::pair{720, 1280}, {1080, 2340}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        engine::Screen::SetSize(w, h);
        Step(2);
        const engine::Ref<engine::GameObject> root = engine::GameObject::Find("UILoginRoot");
        ASSERT_TRUE(root);
        const engine::Ref<engine::Camera> camera = engine::UICamera::ForObject(*root)->GetCamera();
        int widgets = 0;
        for (const engine::Ref<engine::UIWidget>& widget : engine::UIWidget::DrawList(*root)) {
            ++widgets;
            for (const glm::vec3& corner : widget->WorldCorners()) {
                const glm::vec3 p = camera->WorldToScreenPoint(corner);
                EXPECT_TRUE(p.x >= -0.5f && p.x <= w + 0.5f && p.y >= -0.5f && p.y <= h + 0.5f)
                    << widget->GetGameObject().Name() << " at " << p.x << ", " << p.y;
            }
        }
        EXPECT_GT(widgets, 10);
    }
}

}  // namespace
}  // namespace logintest
