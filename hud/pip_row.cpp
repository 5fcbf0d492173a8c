/*
 * Goes through the two lists separately, skipping null entries, so they may differ in length and
 * the two counts need not be related.
 */
#include "hud/pip_row.h"

#include "engine/core/game_object.h"

namespace hud {

PipCounts CountPips(const std::vector<engine::Ref<engine::UISprite>>& pips,
                    const std::vector<engine::Ref<engine::UISprite>>& masks) {
    PipCounts counts;
    for (const auto& p : pips) {
        if (p && p->GetGameObject().ActiveSelf()) ++counts.shown;
    }
    for (const auto& m : masks) {
        if (m && m->GetGameObject().ActiveSelf()) ++counts.masked;
    }
    return counts;
}

}  // namespace hud
