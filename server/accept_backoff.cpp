/*
 * Spaces out retries after failed accepts with one timer. Failed logs or counts the error,
 * lengthens the pause and arms the timer; Succeeded resets the pause, while Cancel stops a waiting
 * retry.
 */
#include "server/accept_backoff.h"

#include "engine/core/log.h"

#include <algorithm>
#include <utility>

namespace server {

namespace {

constexpr std::string_view kTag = "server";
constexpr auto kFirstPause = std::chrono::milliseconds(50);
constexpr auto kLongestPause = std::chrono::milliseconds(1000);
constexpr auto kLogInterval = std::chrono::seconds(1);

}  // namespace

AcceptBackoff::AcceptBackoff(boost::asio::io_context& io, std::string what) : mTimer(io), mWhat(std::move(what)) {}

void AcceptBackoff::Failed(const boost::system::error_code& ec, std::function<void()> retry) {
    const auto now = std::chrono::steady_clock::now();
    if (now - mLoggedAt >= kLogInterval) {
        if (mHeld > 0) {
            engine::Log::Warning(kTag, "{}: {} ({} more since the last line)", mWhat, ec.message(), mHeld);
        } else {
            engine::Log::Warning(kTag, "{}: {}", mWhat, ec.message());
        }
        mLoggedAt = now;
        mHeld = 0;
    } else {
        ++mHeld;
    }
    // Successive failures wait 50, 100, 200, 400, 800 and then 1000 ms, where the cap holds.
    mPause = mPause.count() == 0 ? kFirstPause : std::min(mPause * 2, kLongestPause);
    mTimer.expires_after(mPause);
    mTimer.async_wait([retry = std::move(retry)](const boost::system::error_code& timer) {
        // A cancelled or re-armed wait completes with an error, so its retry is dropped.
        if (!timer) retry();
    });
}

void AcceptBackoff::Cancel() { mTimer.cancel(); }

}  // namespace server
