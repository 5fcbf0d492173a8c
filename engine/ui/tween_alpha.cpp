/*
 * Writes the blended alpha to the widget on its object, looked up at each update; without one,
 * nothing is written.
 */
#include "engine/ui/tween_alpha.h"

#include "engine/core/game_object.h"
#include "engine/ui/tween_begin.h"
#include "engine/ui/ui_widget.h"

namespace engine {

TweenAlpha::~TweenAlpha() = default;

float TweenAlpha::Value() const {
    Ref<UIWidget> w = GetComponent<UIWidget>();
    return w ? w->Alpha() : 1.0f;
}

void TweenAlpha::OnUpdate(float factor) {
    // From 0.2 to 1, a factor of 0.5 gives 0.6.
    if (Ref<UIWidget> w = GetComponent<UIWidget>()) w->SetAlpha(mFrom + (mTo - mFrom) * factor);
}

Ref<TweenAlpha> TweenAlpha::Begin(GameObject& go, float duration, float alpha) {
    return BeginTween<TweenAlpha>(go, duration, alpha);
}

}  // namespace engine
