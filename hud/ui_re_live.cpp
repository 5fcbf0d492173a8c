#include "hud/ui_re_live.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "framework/caption.h"

namespace hud {

std::string UIReLive::CountdownText(int seconds) {
    return framework::Caption(VkGame::KEY_RELIVE_COUNTDOWN, std::max(0, seconds));
}

void UIReLive::OpenRePlay(int iReLiveTime) {
    mFixTime = std::max(0, iReLiveTime);
    GetGameObject().SetActive(true);
    ShowText();
    // A second death before the last countdown ran out must not leave two
    // timers stepping the same counter.
    CancelInvoke(kTimerName);
    InvokeRepeating(kTimerName, 0.0f, 1.0f, [this] { UpdateTime(); });
}

void UIReLive::CloseRePlay() { GetGameObject().SetActive(false); }

bool UIReLive::IsShown() const { return GetGameObject().ActiveInHierarchy(); }

void UIReLive::UpdateTime() {
    if (mFixTime <= 0) {
        CancelInvoke(kTimerName);
        mFixTime = 0;
        ShowText();
        return;
    }
    --mFixTime;
    ShowText();
    if (mFixTime <= 0) CancelInvoke(kTimerName);
}

void UIReLive::ShowText() {
    if (mReLiveLabel) mReLiveLabel->SetText(CountdownText(mFixTime));
}

void UIReLive::OnDestroy() {
    CancelInvoke(kTimerName);
    mReLiveLabel.Reset();
}

}  // namespace hud
