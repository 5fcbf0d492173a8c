/*
 * Forwards name and health to their widgets, skipping either when absent.
 */
#include "hud/ui_name.h"

namespace hud {

void UIName::SetDisplay(const std::string& strName) {
    if (mName) mName->SetText(strName);
}

void UIName::SetHp(int hp, int maxHp) {
    if (mHp) mHp->SetDisplay(hp, maxHp);
}

}  // namespace hud
