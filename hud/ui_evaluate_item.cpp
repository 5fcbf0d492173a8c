/*
 * Reports a click on the star by raising an event with the star's own object, and fills or empties
 * the star by switching the mValue sprite's object, whose active flag is the only record of that
 * state.
 */
#include "hud/ui_evaluate_item.h"

namespace hud {

void UIEvaluateItem::OnClickEvent() {
    onClickStarEvent.Raise(engine::Ref<engine::GameObject>(&GetGameObject()));
}

void UIEvaluateItem::SetDisplay(bool showOrHidden) {
    if (mValue) mValue->GetGameObject().SetActive(showOrHidden);
}

bool UIEvaluateItem::IsFilled() const {
    return mValue && mValue->GetGameObject().ActiveSelf();
}

void UIEvaluateItem::OnDestroy() {
    onClickStarEvent.Clear();
    mValue.Reset();
    mMask.Reset();
}

}  // namespace hud
