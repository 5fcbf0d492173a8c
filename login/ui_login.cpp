/*
 * Runs the login screen from prefilled nickname to join: Start fills the field, and
 * OnJoinGameClick checks the name, stores it and passes control to LoginManager. An empty name
 * stops the first press with a hint, and a later press gets a generated one.
 */
#include "login/ui_login.h"

#include <random>

#include "engine/core/game_object.h"
#include "engine/platform/settings.h"
#include "login/build_system_config.h"
#include "login/login_manager.h"

namespace login {

namespace {

// Both bounds are inclusive, and the generator is seeded once, at the first call.
int DrawUniform(int low, int high) {
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(low, high)(generator);
}

}  // namespace

void UILogin::Start() {
    if (mVersion) mVersion->SetText("v" + std::string(BuildSystemConfig::BUILD_VERSION));
    if (mTween) mTween->SetEnabled(false);
    if (mFeedback) mFeedback->GetGameObject().SetActive(false);
    std::string nick = engine::Settings::GetString("NickName");
    // The drawn name is just shown here; it reaches the settings when the player joins.
    if (nick.empty()) nick = "VIP_" + std::to_string(DrawUniform(0, 99));
    if (mInput) mInput->SetValue(nick);
}

void UILogin::OnJoinGameClick() {
    mStrNickName = mInput ? mInput->Value() : std::string();
    if (mStrNickName.empty()) {
        if (!mNoNickTip) {
            if (mTween) {
                mTween->SetEnabled(true);
                mTween->ResetToBeginning();
                mTween->PlayForward();
            } else if (mInput) {
                mInput->SetSelected(true);
            }
            // Stays set, so the next empty press falls through to a drawn name such as vip345.
            mNoNickTip = true;
            return;
        }
        mStrNickName = "vip" + std::to_string(DrawUniform(101, 998));
    }
    engine::Settings::SetString("NickName", mStrNickName);
    LoginManager::GetInstance()->OnJoinGameClick();
}

void UILogin::OpenTips(const std::string& strContent) {
    if (mTips) mTips->ShowTips(strContent);
}

void UILogin::OnFeedback() {
    if (mFeedback) mFeedback->OpenEvaluate();
}

void UILogin::OnDestroy() {
    mInput.Reset();
    mTips.Reset();
    mTween.Reset();
    mFeedback.Reset();
    mVersion.Reset();
}

}  // namespace login
