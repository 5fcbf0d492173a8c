#include <gtest/gtest.h>

#include <regex>

#include "engine/platform/device.h"
#include "engine/ui/tween_scale.h"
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
        ASSERT_TRUE(engine::UIAutomation::Click("JoinButton", &error)) << error;
        Step(3);
    }
    static int NumberAfter(const std::string& text, const std::string& prefix) {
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
    EXPECT_TRUE(tween->Enabled() || tween->Factor() > 0);
    EXPECT_EQ(Manager()->LoginState(), enLoginState_Begin);  // nothing sent
    EXPECT_EQ(engine::Settings::GetString("NickName"), "");

    ClickJoin();
    const int n = NumberAfter(engine::Settings::GetString("NickName"), "vip");
    EXPECT_GE(n, 101);
    EXPECT_LE(n, 998);
    EXPECT_EQ(FieldText(), "");  // the field is not updated
    EXPECT_EQ(Manager()->LoginState(), enLoginState_ConnectingRs);

    // Later empty joins on the same screen go at once, with no second hint.
    Manager()->mLoginState = enLoginState_Begin;
    ClickJoin();
    EXPECT_EQ(Manager()->LoginState(), enLoginState_ConnectingRs);
}

TEST_F(UILoginTest, NoTweenGivesTheFieldTheFocusInstead) {
    Boot();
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

}  // namespace
}  // namespace logintest
