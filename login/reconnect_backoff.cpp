/*
 * Each NextDelay call counts one failure, and the time OnConnected stored decides whether the
 * count first returns to zero.
 */
#include "login/reconnect_backoff.h"

#include <algorithm>
#include <cmath>

namespace login {

void ReconnectBackoff::OnConnected(double now) {
    std::lock_guard lock(mMutex);
    mConnectedAt = now;
}

double ReconnectBackoff::NextDelay(double now) {
    std::lock_guard lock(mMutex);
    if (mConnectedAt && now - *mConnectedAt >= mConfig.lastsAfter) mFailures = 0;
    mConnectedAt.reset();
    double delay = 0;
    if (mFailures > 0) {
        // With the defaults, successive failures wait 0, 0.5, 1, 2, 4, then 5 seconds, since 8 is
        // over maxDelay.
        delay = std::min(mConfig.firstDelay * std::pow(2.0, std::min(mFailures - 1, 30)), mConfig.maxDelay);
    }
    ++mFailures;
    return delay;
}

void ReconnectBackoff::Reset() {
    std::lock_guard lock(mMutex);
    mConnectedAt.reset();
    mFailures = 0;
}

int ReconnectBackoff::Failures() const {
    std::lock_guard lock(mMutex);
    return mFailures;
}

}  // namespace login
