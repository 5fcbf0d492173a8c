#pragma once

// The match clock: remaining match time in minutes and seconds, counted
// down once a second (UICountdown).

#include <string>

#include "engine/core/ref.h"
#include "engine/ui/ui_label.h"
#include "hud/ui_countdown.h"

namespace hud {

class UITime : public UICountdown {
public:
    engine::Ref<engine::UILabel> mTime;

    // Shows the clock and counts down from iTime; the first tick comes at
    // once, then one a second until 0.
    void StartTime(int iTime);
    // The clock text for the current mFixTime; the argument is not used.
    std::string GetTime(int iTime = 0) const;

    // The text a label shows for a remaining time (0:00 for 0 or less).
    static std::string ClockText(int seconds);

protected:
    void OnDestroy() override;

    void ShowText() override;
};

}  // namespace hud
