#include "hud/compare_rank_item_by_kill.h"

#include <algorithm>

#include "rules/rank_rule.h"

namespace hud {

int CompareRankItemByKill::Compare(const world::RankItemPtr& a, const world::RankItemPtr& b) {
    if (!a) return b ? -1 : 0;
    if (!b) return 1;
    return rules::CompareScores(a->mRankKill, a->mDeathCount, b->mRankKill, b->mDeathCount);
}

void SortRankItems(std::vector<world::RankItemPtr>& items) {
    // Players who share a place keep one order from call to call (by
    // handle), so their rows do not swap at every score change.
    std::sort(items.begin(), items.end(), [](const world::RankItemPtr& a, const world::RankItemPtr& b) {
        const int c = CompareRankItemByKill::Compare(a, b);
        if (c != 0) return c < 0;
        return a && b && a->mHandleID < b->mHandleID;
    });
}

std::vector<int> PlacesOf(const std::vector<world::RankItemPtr>& sorted) {
    std::vector<int> places(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const bool shared = i > 0 && CompareRankItemByKill::Compare(sorted[i - 1], sorted[i]) == 0;
        places[i] = shared ? places[i - 1] : static_cast<int>(i) + 1;
    }
    return places;
}

}  // namespace hud
