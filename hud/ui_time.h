#pragma once

// The match clock: remaining match time in minutes and seconds, counted
// down once a second by its own repeating timer.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_label.h"

namespace hud {

class UITime : public engine::Behaviour {
public:
    static constexpr const char* kTimerName = "UpdateTime";

    engine::Ref<engine::UILabel> mTime;
    int mFixTime = 0;

    // Shows the clock and counts down from iTime; the first tick comes at
    // once, then one a second until 0.
    void StartTime(int iTime);
    // The clock text for the current mFixTime; the argument is not used.
    std::string GetTime(int iTime = 0) const;

    // The text a label shows for a remaining time (0:00 for 0 or less).
    static std::string ClockText(int seconds);

protected:
    void OnDestroy() override;

private:
    void UpdateTime();
    void ShowText();
};

}  // namespace hud
