/*
 * Turns the two shell counts into one state per pip index, which ApplyPipRow applies to both
 * sprite lists.
 */
#include "hud/ui_bullet.h"

namespace hud {

void UIBullet::SetDisplay(int iCurBulletCount, int iMaxBulletCount) {
    ApplyPipRow(mBulletList, mBulletMaskList, [&](int i) {
        // Capacity is tested first: with 2 of 3 shells, pips 0 and 1 are shown, 2 is masked and 3
        // is empty.
        if (i >= iMaxBulletCount) return PipState::Empty;
        return i < iCurBulletCount ? PipState::Shown : PipState::Masked;
    });
}

void UIBullet::OnDestroy() {
    mBulletList.clear();
    mBulletMaskList.clear();
}

}  // namespace hud
