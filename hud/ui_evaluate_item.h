#pragma once

// One star of the feedback form. The star's object is named with its
// 0-based place among the form's stars: the form reads the rating from it.

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_sprite.h"

namespace hud {

class UIEvaluateItem : public engine::Behaviour {
public:
    engine::Ref<engine::UISprite> mValue;  // the filled star
    engine::Ref<engine::UISprite> mMask;   // left as the scene set it
    // Raised with the star's own object when the star is clicked.
    engine::Event<engine::Ref<engine::GameObject>> onClickStarEvent;

    void OnClickEvent();
    void SetDisplay(bool showOrHidden);
    bool IsFilled() const;

protected:
    void OnDestroy() override;
};

}  // namespace hud
