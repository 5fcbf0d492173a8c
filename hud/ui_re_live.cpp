/*
 * Shows the revive panel and writes the seconds kept by UICountdown into its label through a
 * caption.
 */
#include "hud/ui_re_live.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "framework/caption.h"

namespace hud {

std::string UIReLive::CountdownText(int seconds) {
    return framework::Caption(VkGame::KEY_RELIVE_COUNTDOWN, std::max(0, seconds));
}

void UIReLive::OpenRePlay(int iReLiveTime) {
    GetGameObject().SetActive(true);
    // Started only after the panel's object is active.
    StartCountdown(std::max(0, iReLiveTime));
}

void UIReLive::CloseRePlay() { GetGameObject().SetActive(false); }

bool UIReLive::IsShown() const { return GetGameObject().ActiveInHierarchy(); }

void UIReLive::ShowText() {
    if (mReLiveLabel) mReLiveLabel->SetText(CountdownText(mFixTime));
}

void UIReLive::OnDestroy() {
    // The override replaces the base version, so the countdown's own teardown must be called
    // explicitly.
    UICountdown::OnDestroy();
    mReLiveLabel.Reset();
}

}  // namespace hud
