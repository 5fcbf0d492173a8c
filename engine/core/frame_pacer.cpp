#include "engine/core/frame_pacer.h"

#include <algorithm>

namespace engine {

namespace {

// A display frame this early still runs: the display's own frames come a
// little early or late, and waiting for the next would halve the rate.
constexpr double kEarlyShare = 0.25;

}  // namespace

FramePacer::FramePacer(int fps, std::optional<double> fixedDelta) : mFps(fps), mFixedDelta(fixedDelta) {}

void FramePacer::SetTargetFrameRate(int fps) { mFps = fps; }

double FramePacer::Interval() const {
    if (mFixedDelta) return *mFixedDelta;
    return mFps > 0 ? 1.0 / mFps : 0.0;
}

std::optional<double> FramePacer::OnDisplayFrame(double now) {
    const double interval = Interval();
    if (!mStarted) {
        mStarted = true;
        mLast = now;
        mDue = now + interval;
        return mFixedDelta ? *mFixedDelta : interval;
    }
    if (now < mDue - interval * kEarlyShare) return std::nullopt;
    // Due times follow one another at the interval, so a display a little
    // off the target keeps the target's rate on average; far behind (a
    // hidden tab, a stall) pacing starts afresh rather than rushing frames.
    mDue += interval;
    if (mDue <= now) mDue = now + interval;
    const double delta = std::clamp(now - mLast, 0.0, kMaxDelta);
    mLast = now;
    return mFixedDelta ? *mFixedDelta : delta;
}

}  // namespace engine
