/*
 * Formats the countdown's remaining seconds as a clock and writes it to the label whenever
 * ShowText runs.
 */
#include "hud/ui_time.h"

#include "engine/core/game_object.h"

namespace hud {

std::string UITime::ClockText(int seconds) {
    if (seconds <= 0) return "0:00";
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    // Seconds are padded to two digits: 125 gives "2:05". Minutes never roll into hours, so 3600
    // gives "60:00".
    return std::to_string(minutes) + (rest > 9 ? ":" : ":0") + std::to_string(rest);
}

std::string UITime::GetTime(int /*iTime*/) const { return ClockText(mFixTime); }

void UITime::StartTime(int iTime) {
    GetGameObject().SetActive(true);
    StartCountdown(iTime);
}

void UITime::ShowText() {
    if (mTime) mTime->SetText(GetTime());
}

void UITime::OnDestroy() {
    UICountdown::OnDestroy();
    mTime.Reset();
}

}  // namespace hud
