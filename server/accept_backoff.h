#pragma once

// The pause after a failed accept. Accepting again at once after a failure
// (out of descriptors) would spin a core and write a line each time: the
// next accept waits, longer after each failure up to a second, and the
// failures are logged at most once a second, with how many were held back.
// Each listener of the server keeps one.

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace server {

class AcceptBackoff {
public:
    // `what` begins each line ("accept failed", "WebSocket accept failed").
    AcceptBackoff(boost::asio::io_context& io, std::string what);

    // Logs (or counts) the failure and calls `retry` after the pause.
    void Failed(const boost::system::error_code& ec, std::function<void()> retry);
    // An accept went through: the next failure pauses the shortest time again.
    void Succeeded() { mPause = std::chrono::milliseconds(0); }
    void Cancel();

private:
    boost::asio::steady_timer mTimer;
    std::string mWhat;
    std::chrono::milliseconds mPause{0};
    std::chrono::steady_clock::time_point mLoggedAt{};
    uint64_t mHeld = 0;
};

}  // namespace server
