/*
 * Deals a ranked list out to the board's fixed rows and passes the local player's record to a
 * separate row.
 */
#include "hud/ui_rank.h"

namespace hud {

void UIRank::SetDisplay(const std::vector<world::RankItemPtr>& rankItemList) {
    for (std::size_t r = 0; r < mRankItemArray.size(); ++r) {
        const engine::Ref<UIRankItem>& row = mRankItemArray[r];
        if (r < rankItemList.size()) {
            // Written before the row draws, because the row prints mRankIndex. An empty item
            // leaves its row's old contents standing.
            if (rankItemList[r]) rankItemList[r]->mRankIndex = static_cast<int>(r) + 1;
            if (row) row->SetDisplay(rankItemList[r]);
        } else if (row) {
            row->SetDefault(static_cast<int>(r));
        }
    }
}

void UIRank::SetSelfDisplay(const world::RankItemPtr& rankItem) {
    // Prints mRankIndex as stored, so SetDisplay has to run first for a fresh position.
    if (rankItem && mMyRankItem) mMyRankItem->SeSelfDisplay(rankItem);
}

void UIRank::OnDestroy() {
    mRankItemArray.clear();
    mMyRankItem.Reset();
}

}  // namespace hud
