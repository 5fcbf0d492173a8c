#pragma once

// The local tank's ammunition row: a pip per shell in hand, a mask over
// each spent one up to the capacity, nothing beyond it.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_sprite.h"
#include "hud/pip_row.h"

namespace hud {

class UIBullet : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::UISprite>> mBulletList;
    std::vector<engine::Ref<engine::UISprite>> mBulletMaskList;

    void SetDisplay(int iCurBulletCount, int iMaxBulletCount);

    PipCounts Counts() const { return CountPips(mBulletList, mBulletMaskList); }

protected:
    void OnDestroy() override;
};

}  // namespace hud
