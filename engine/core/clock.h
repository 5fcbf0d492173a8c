#pragma once

// Where frame deltas come from. The run loop owns a clock and feeds each
// delta to Engine::Step; game code never reads a clock itself.

#include <chrono>

namespace engine {

class FrameClock {
public:
    virtual ~FrameClock() = default;
    // Waits until the next frame is due and returns its delta in seconds.
    virtual double NextFrame() = 0;
};

// Steady clock, paced to Application::TargetFrameRate(). The first frame's
// delta is one frame interval; a stall longer than kMaxDelta (a debugger,
// a suspended machine) counts as kMaxDelta so game time does not leap.
class RealClock final : public FrameClock {
public:
    static constexpr double kMaxDelta = 0.25;
    double NextFrame() override;

private:
    using Clock = std::chrono::steady_clock;
    bool mStarted = false;
    Clock::time_point mLast{};
    Clock::time_point mDeadline{};
};

// Every frame lasts the same; never sleeps.
class FixedClock final : public FrameClock {
public:
    explicit FixedClock(double delta) : mDelta(delta) {}
    double NextFrame() override { return mDelta; }

private:
    double mDelta;
};

}  // namespace engine
