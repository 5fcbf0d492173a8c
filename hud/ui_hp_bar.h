#pragma once

// A health bar: a dark back and a fill from its left end, as long as the
// health's share of the maximum and coloured by it (green, yellow under
// 60 %, red under 35 %). Shown under each remote tank's name and beside the
// player's ammunition row. Redraws only when the values change.

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/render/color.h"
#include "engine/ui/ui_sprite.h"

namespace hud {

class UIHpBar : public engine::Behaviour {
public:
    // Scene data: the back sets the bar's full length.
    engine::Ref<engine::UISprite> mBack;
    engine::Ref<engine::UISprite> mFill;

    // hp is taken within 0..maxHp; a maxHp of 0 or less shows an empty bar.
    void SetDisplay(int hp, int maxHp);
    int Hp() const { return mHp; }
    int MaxHp() const { return mMaxHp; }

    static engine::Color ColorFor(int hp, int maxHp);

protected:
    void OnDestroy() override;

private:
    int mHp = -1;
    int mMaxHp = -1;
};

}  // namespace hud
