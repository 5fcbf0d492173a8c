#pragma once

// The clock both transports stamp received bytes with (and that bounds one
// frame's pump): the steady clock, unless a test sets its own.
//
// NOTE: read on the completion thread too.

#include <chrono>

namespace net {

class TransportClock {
public:
    using Clock = std::chrono::steady_clock;
    static Clock::time_point Now();
    // nullptr restores the steady clock.
    static void Set(Clock::time_point (*now)());
};

}  // namespace net
