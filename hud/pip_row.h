#pragma once

// Shared by the ammunition and hit-point rows: one pip and one mask per
// slot, each shown or hidden by its scene object.

#include <vector>

#include "engine/core/ref.h"
#include "engine/ui/ui_sprite.h"

namespace hud {

enum class PipState { Shown, Masked, Empty };

// Sets pip i and mask i for every pip of `pips`; `stateOf(i)` decides.
// Missing entries (a mask list shorter than the pips, an absent sprite)
// are skipped.
template <typename StateOf>
void ApplyPipRow(const std::vector<engine::Ref<engine::UISprite>>& pips,
                 const std::vector<engine::Ref<engine::UISprite>>& masks, StateOf stateOf) {
    for (size_t i = 0; i < pips.size(); ++i) {
        const PipState state = stateOf(static_cast<int>(i));
        if (pips[i]) pips[i]->GetGameObject().SetActive(state == PipState::Shown);
        if (i < masks.size() && masks[i]) masks[i]->GetGameObject().SetActive(state == PipState::Masked);
    }
}

// Pips and masks whose objects are active.
struct PipCounts {
    int shown = 0;
    int masked = 0;
};
PipCounts CountPips(const std::vector<engine::Ref<engine::UISprite>>& pips,
                    const std::vector<engine::Ref<engine::UISprite>>& masks);

}  // namespace hud
