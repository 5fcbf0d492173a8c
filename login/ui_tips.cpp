/*
 * Shows a message by activating the box's own object and then filling its label; without a label
 * the box opens with no new text.
 */
#include "login/ui_tips.h"

#include "engine/core/game_object.h"

namespace login {

void UITips::ShowTips(const std::string& strContent) {
    GetGameObject().SetActive(true);
    if (mContent) mContent->SetText(strContent);
}

void UITips::OnCloseEvent() { GetGameObject().SetActive(false); }

bool UITips::IsShown() const { return GetGameObject().ActiveInHierarchy(); }

std::string UITips::Text() const { return mContent ? mContent->Text() : std::string(); }

}  // namespace login
