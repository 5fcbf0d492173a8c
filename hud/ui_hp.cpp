/*
 * Picks each pip's state by its index: 2 hit points show pips 0 and 1 and mask the rest, and 0
 * masks them all.
 */
#include "hud/ui_hp.h"

namespace hud {

void UIHp::SetDisplay(int iHp) {
    ApplyPipRow(mHpList, mHpMaskList, [&](int i) { return i < iHp ? PipState::Shown : PipState::Masked; });
}

void UIHp::OnDestroy() {
    mHpList.clear();
    mHpMaskList.clear();
}

}  // namespace hud
