/*
 * Turns hit points into the width, position and colour of the fill sprite, skipping the work when
 * the clamped values match those stored by the last call.
 */
#include "hud/ui_hp_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace hud {

engine::Color UIHpBar::ColorFor(int hp, int maxHp) {
    const float share = maxHp > 0 ? static_cast<float>(hp) / static_cast<float>(maxHp) : 0.0f;
    if (share < 0.35f) return {0.92f, 0.25f, 0.20f, 1.0f};
    if (share < 0.6f) return {0.96f, 0.80f, 0.20f, 1.0f};
    return {0.35f, 0.88f, 0.35f, 1.0f};
}

void UIHpBar::SetDisplay(int hp, int maxHp) {
    hp = maxHp > 0 ? std::clamp(hp, 0, maxHp) : 0;
    if (hp == mHp && maxHp == mMaxHp) return;
    mHp = hp;
    mMaxHp = maxHp;
    if (!mFill || !mBack) return;
    const int full = mBack->Width();
    // Computed in double, so the product cannot overflow int: 1 of 3 on a 200-wide back gives 67.
    const int width = maxHp > 0 ? static_cast<int>(std::lround(static_cast<double>(full) * hp / maxHp)) : 0;
    mFill->GetGameObject().SetActive(width > 0);
    mFill->SetWidth(width);
    glm::vec3 at = mFill->GetTransform().LocalPosition();
    // Shifts the centre so the left end stays put: width 67 of 200 gives -66.5, keeping the end at
    // -100.
    at.x = (static_cast<float>(width) - static_cast<float>(full)) * 0.5f;
    mFill->GetTransform().SetLocalPosition(at);
    mFill->SetColor(ColorFor(hp, maxHp));
}

void UIHpBar::OnDestroy() {
    mBack.Reset();
    mFill.Reset();
}

}  // namespace hud
