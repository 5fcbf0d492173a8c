#include "hud/ui_countdown.h"

namespace hud {

void UICountdown::StartCountdown(int seconds) {
    mFixTime = seconds;
    ShowText();
    // A second start before the last countdown ran out must not leave two
    // timers stepping the same counter.
    CancelInvoke(kTimerName);
    InvokeRepeating(kTimerName, 0.0f, 1.0f, [this] { UpdateTime(); });
}

void UICountdown::UpdateTime() {
    if (mFixTime <= 0) {
        CancelInvoke(kTimerName);
        ShowText();
        return;
    }
    --mFixTime;
    ShowText();
    if (mFixTime <= 0) CancelInvoke(kTimerName);
}

void UICountdown::OnDestroy() { CancelInvoke(kTimerName); }

}  // namespace hud
