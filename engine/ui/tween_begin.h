#pragma once

// The Begin of every value tween: the tween of type T on `go` (added when
// absent) plays once, from the value it has now to `to`, over `duration`.

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_tweener.h"

namespace engine {

template <class T, class V>
Ref<T> BeginTween(GameObject& go, float duration, const V& to) {
    Ref<T> t = go.GetComponent<T>();
    if (!t) t = go.AddComponent<T>();
    t->SetFrom(t->Value());
    t->SetTo(to);
    t->SetDuration(duration);
    t->SetStyle(UITweener::Style::Once);
    t->PlayForward();
    t->ResetToBeginning();
    return t;
}

}  // namespace engine
