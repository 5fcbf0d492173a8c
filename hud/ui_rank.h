#pragma once

// The ranking board: a fixed number of rows, best score first, and a
// separate row for the local player with the local player's true position.
// Every call redraws all rows from the list it is given.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "hud/ui_rank_item.h"
#include "world/rank_item.h"

namespace hud {

class UIRank : public engine::Behaviour {
public:
    std::vector<engine::Ref<UIRankItem>> mRankItemArray;
    engine::Ref<UIRankItem> mMyRankItem;

    // Fills row r with item r of the sorted list (writing its place into
    // its mRankIndex: r + 1, or the place of the row above when the two
    // share a score) or, past the list's end, with the empty row. Players
    // beyond the rows get none and keep their mRankIndex.
    void SetDisplay(const std::vector<world::RankItemPtr>& rankItemList);
    void SetSelfDisplay(const world::RankItemPtr& rankItem);

protected:
    void OnDestroy() override;
};

}  // namespace hud
