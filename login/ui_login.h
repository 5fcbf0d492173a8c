#pragma once

// The login screen: the build version, the nickname field prefilled from
// the last game, the join button that stores the nickname and hands over to
// the login controller, the feedback button, and the message box through
// which the controller reports a failed connection.

#include <string>
#include <string_view>

#include "engine/core/ref.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_tweener.h"
#include "framework/evaluate_form.h"
#include "framework/vk_mono_signleton.h"
#include "login/ui_tips.h"

namespace login {

class UILogin : public framework::VkMonoSignleton<UILogin> {
public:
    static constexpr std::string_view kSingletonName = "UILogin";

    engine::Ref<engine::UIInput> mInput;
    engine::Ref<UITips> mTips;
    engine::Ref<engine::UITweener> mTween;
    engine::Ref<framework::EvaluateForm> mFeedback;
    engine::Ref<engine::UILabel> mVersion;
    std::string mStrNickName;
    bool mNoNickTip = false;

    void OnJoinGameClick();
    void OpenTips(const std::string& strContent);
    void OnFeedback();
    void OnSettings() {}
    void OnShop() {}
    void OnRanking() {}

protected:
    void Start() override;
    void OnDestroy() override;
};

}  // namespace login
