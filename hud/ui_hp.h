#pragma once

// A row of hit-point pips: shown up to the hit points, masked from there.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_sprite.h"
#include "hud/pip_row.h"

namespace hud {

class UIHp : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::UISprite>> mHpList;
    std::vector<engine::Ref<engine::UISprite>> mHpMaskList;

    void SetDisplay(int iHp);

    PipCounts Counts() const { return CountPips(mHpList, mHpMaskList); }

protected:
    void OnDestroy() override;
};

}  // namespace hud
