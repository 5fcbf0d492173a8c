/*
 * Orders two players by kills minus deaths, then kills, in 64 bits so no difference overflows.
 */
#include "rules/rank_rule.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace rules {

namespace {

int Saturated(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

int CompareScores(int killsA, int deathsA, int killsB, int deathsB) {
    const std::int64_t scoreA = static_cast<std::int64_t>(killsA) - deathsA;
    const std::int64_t scoreB = static_cast<std::int64_t>(killsB) - deathsB;
    // B minus A makes the better score negative: 5-2 against 4-3 gives 1 - 3 = -2.
    if (scoreA != scoreB) return Saturated(scoreB - scoreA);
    return Saturated(static_cast<std::int64_t>(killsB) - killsA);
}

}  // namespace rules
