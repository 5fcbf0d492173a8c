#include "app/paced_fixed_clock.h"

#include <thread>

namespace app {

double PacedFixedClock::NextFrame() {
    const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(mDelta));
    const Clock::time_point now = Clock::now();
    if (!mStarted) {
        mStarted = true;
        mDeadline = now + step;
        return mDelta;
    }
    if (now < mDeadline) {
        std::this_thread::sleep_until(mDeadline);
        mDeadline += step;
    } else {
        // Behind (a slow frame, a debugger): pace from now rather than
        // rushing frames to catch up.
        mDeadline = now + step;
    }
    return mDelta;
}

}  // namespace app
