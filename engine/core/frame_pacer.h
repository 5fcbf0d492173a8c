#pragma once

// Paces frames that something else calls for: a browser calls the page at
// each of the display's frames, whatever its refresh rate, and the game runs
// a frame only when one is due at the target rate. A display faster than
// the target skips its extra frames; at the target rate, or a little off
// it, every display frame runs one.
//
// The delta of a frame that runs is the time since the last one (at most
// RealClock's kMaxDelta, so a hidden tab coming back does not leap), or
// the fixed step when one is set (--fixed-dt), the pace then being that
// step.

#include <optional>

namespace engine {

class FramePacer {
public:
    static constexpr double kMaxDelta = 0.25;

    // fps <= 0: every display frame runs.
    explicit FramePacer(int fps, std::optional<double> fixedDelta = std::nullopt);

    // `now`: seconds on a steady clock, at a display frame. The frame's
    // delta when a frame is due, nothing when this display frame is skipped.
    std::optional<double> OnDisplayFrame(double now);

    void SetTargetFrameRate(int fps);

private:
    double Interval() const;

    int mFps;
    std::optional<double> mFixedDelta;
    bool mStarted = false;
    double mLast = 0.0;
    double mDue = 0.0;
};

}  // namespace engine
