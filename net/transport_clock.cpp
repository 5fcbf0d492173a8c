/*
 * Reads the time through a replaceable function pointer, kept atomic so that one thread may swap
 * it while another reads.
 */
#include "net/transport_clock.h"

#include <atomic>

namespace net {

namespace {
std::atomic<TransportClock::Clock::time_point (*)()> gNow{nullptr};
}  // namespace

TransportClock::Clock::time_point TransportClock::Now() {
    if (const auto now = gNow.load(std::memory_order_relaxed)) return now();
    return Clock::now();
}

void TransportClock::Set(Clock::time_point (*now)()) { gNow.store(now); }

}  // namespace net
