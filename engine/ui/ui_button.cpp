/*
 * Passes a UI click on to onClick unless IsEnabled() is false.
 */
#include "engine/ui/ui_button.h"

namespace engine {

UIButton::~UIButton() = default;

void UIButton::OnUIClick() {
    if (IsEnabled()) onClick.Raise();
}

}  // namespace engine
