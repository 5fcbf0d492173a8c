#pragma once

// The order of score records: the shared ranking rule (rules/rank_rule.h),
// more kills minus deaths first, then more kills, so the board lists the
// players as the match result ranks them. Players equal in both share a
// place.

#include <vector>

#include "world/rank_item.h"

namespace hud {

class CompareRankItemByKill {
public:
    // Negative when a goes first, positive when b does, 0 when they share a
    // place. Missing records go first. Saturates beyond the int range, so
    // huge counts from the server never flip the order.
    static int Compare(const world::RankItemPtr& a, const world::RankItemPtr& b);

    bool operator()(const world::RankItemPtr& a, const world::RankItemPtr& b) const { return Compare(a, b) < 0; }
};

// Sorts with CompareRankItemByKill; players sharing a place by handle.
void SortRankItems(std::vector<world::RankItemPtr>& items);

// The place of each record of a sorted list: its 1-based position, or the
// place of the one before when the two share it (1, 2, 2, 4).
std::vector<int> PlacesOf(const std::vector<world::RankItemPtr>& sorted);

}  // namespace hud
