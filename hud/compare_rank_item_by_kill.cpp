/*
 * Ranks score records by kills minus deaths, subtracting in 64 bits and narrowing only the final
 * result.
 */
#include "hud/compare_rank_item_by_kill.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace hud {
namespace {

std::int64_t Score(const world::RankItem& item) {
    return static_cast<std::int64_t>(item.mRankKill) - static_cast<std::int64_t>(item.mDeathCount);
}

}  // namespace

int CompareRankItemByKill::Compare(const world::RankItemPtr& a, const world::RankItemPtr& b) {
    if (!a) return b ? -1 : 0;
    if (!b) return 1;
    // Reversed on purpose: scores of 5 for a and 3 for b give 3 - 5 = -2, so a goes first.
    const std::int64_t diff = Score(*b) - Score(*a);
    return static_cast<int>(std::clamp<std::int64_t>(diff, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
}

void SortRankItems(std::vector<world::RankItemPtr>& items) {
    std::sort(items.begin(), items.end(), CompareRankItemByKill{});
}

}  // namespace hud
