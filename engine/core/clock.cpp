/*
 * Paces frames against a running deadline and measures the time from one return to the next, sleep
 * included.
 */
#include "engine/core/clock.h"

#include <algorithm>
#include <thread>

#include "engine/core/application.h"

namespace engine {

double RealClock::NextFrame() {
    const int fps = Application::TargetFrameRate();
    const auto interval = fps > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps))
                                  : Clock::duration::zero();
    Clock::time_point now = Clock::now();
    if (!mStarted) {
        mStarted = true;
        mLast = now;
        mDeadline = now;
        return std::chrono::duration<double>(interval).count();
    }
    if (fps > 0) {
        // Stepped from the old deadline, not from now, so a slightly late frame shortens the next
        // wait: with 20 ms frames, one that ends 5 ms late is followed by a wait of at most 15 ms.
        mDeadline += interval;
        // Far behind (a stall): start pacing afresh rather than rushing frames.
        if (mDeadline + interval < now) mDeadline = now;
        if (mDeadline > now) {
            std::this_thread::sleep_until(mDeadline);
            now = Clock::now();
        }
    }
    const double delta = std::chrono::duration<double>(now - mLast).count();
    mLast = now;
    return std::clamp(delta, 0.0, kMaxDelta);
}

}  // namespace engine
