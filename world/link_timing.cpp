/*
 * Keeps one process-wide round-trip value, storing zero for a NaN, infinite or negative reading so
 * that readers get a finite, non-negative number.
 */
#include "world/link_timing.h"

#include <cmath>

namespace world {

namespace {

struct State {
    float mRoundTrip = 0.0f;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

void LinkTiming::SetRoundTrip(float seconds) { S().mRoundTrip = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f; }

float LinkTiming::RoundTrip() { return S().mRoundTrip; }

void LinkTiming::Reset() { S() = State{}; }

}  // namespace world
