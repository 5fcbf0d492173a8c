#pragma once

// A once-a-second countdown on a behaviour's own repeating timer, shared by
// the match clock and the revive countdown: the first tick comes at once,
// then one a second until 0, and a restart replaces a running countdown.

#include "engine/core/behaviour.h"

namespace hud {

class UICountdown : public engine::Behaviour {
public:
    static constexpr const char* kTimerName = "UpdateTime";

    int mFixTime = 0;

protected:
    // Counts down from `seconds`, showing each value.
    void StartCountdown(int seconds);
    void OnDestroy() override;
    // Shows mFixTime.
    virtual void ShowText() = 0;

private:
    void UpdateTime();
};

}  // namespace hud
