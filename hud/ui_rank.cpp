/*
 * Turns a sorted list of records into board rows and writes each covered record's place into the
 * record itself. SetSelfDisplay shows the place stored in its record, so a new place appears there
 * only when it runs after SetDisplay.
 */
#include "hud/ui_rank.h"

#include "hud/compare_rank_item_by_kill.h"

namespace hud {

void UIRank::SetDisplay(const std::vector<world::RankItemPtr>& rankItemList) {
    int place = 0;
    for (std::size_t r = 0; r < mRankItemArray.size(); ++r) {
        const engine::Ref<UIRankItem>& row = mRankItemArray[r];
        if (r < rankItemList.size()) {
            // Players who share a score share its place, as the result has it.
            const bool shared = r > 0 && CompareRankItemByKill::Compare(rankItemList[r - 1], rankItemList[r]) == 0;
            // On a tie `place` keeps its value, so scores 9, 7, 7, 5 get places 1, 2, 2, 4.
            if (!shared) place = static_cast<int>(r) + 1;
            // Must come before the row is drawn, because the row's text is read from mRankIndex.
            if (rankItemList[r]) rankItemList[r]->mRankIndex = place;
            if (row) row->SetDisplay(rankItemList[r]);
        } else if (row) {
            row->SetDefault(static_cast<int>(r));
        }
    }
}

void UIRank::SetSelfDisplay(const world::RankItemPtr& rankItem) {
    if (rankItem && mMyRankItem) mMyRankItem->SeSelfDisplay(rankItem);
}

void UIRank::OnDestroy() {
    mRankItemArray.clear();
    mMyRankItem.Reset();
}

}  // namespace hud
