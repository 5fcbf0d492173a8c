#pragma once

// --fixed-dt: every frame lasts exactly `delta` of engine time, so a run
// is reproducible, yet frames are paced to the wall clock so that a server
// on the other end sees the client's time pass as real time does. A frame
// that overruns is not made up by a longer delta; pacing just resumes.

#include <chrono>

#include "engine/core/clock.h"

namespace app {

class PacedFixedClock final : public engine::FrameClock {
public:
    explicit PacedFixedClock(double delta) : mDelta(delta) {}
    double NextFrame() override;

private:
    using Clock = std::chrono::steady_clock;
    double mDelta;
    bool mStarted = false;
    Clock::time_point mDeadline{};
};

}  // namespace app
