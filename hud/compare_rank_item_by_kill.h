#pragma once

// The order of score records: highest kills minus deaths first. There is
// no second key, so equal scores compare equal and keep no defined order.

#include <vector>

#include "world/rank_item.h"

namespace hud {

class CompareRankItemByKill {
public:
    // Negative when a goes first, positive when b does, 0 when they rank
    // equal. Missing records go first. The difference is exact within the
    // int range and saturates beyond it, so huge counts from the server
    // never flip the order.
    static int Compare(const world::RankItemPtr& a, const world::RankItemPtr& b);

    bool operator()(const world::RankItemPtr& a, const world::RankItemPtr& b) const { return Compare(a, b) < 0; }
};

// Sorts with CompareRankItemByKill.
void SortRankItems(std::vector<world::RankItemPtr>& items);

}  // namespace hud
