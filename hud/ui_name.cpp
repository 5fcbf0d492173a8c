/*
 * Passes a name to the tag's label, or does nothing without one.
 */
#include "hud/ui_name.h"

namespace hud {

void UIName::SetDisplay(const std::string& strName) {
    if (mName) mName->SetText(strName);
}

}  // namespace hud
