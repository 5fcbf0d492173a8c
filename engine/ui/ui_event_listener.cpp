#include "engine/ui/ui_event_listener.h"

#include "engine/core/game_object.h"

namespace engine {

UIEventListener::~UIEventListener() = default;

Ref<UIEventListener> UIEventListener::Get(GameObject& go) {
    if (Ref<UIEventListener> l = go.GetComponent<UIEventListener>()) return l;
    return go.AddComponent<UIEventListener>();
}

// Each callback is copied before the call, so one that reassigns its own
// slot does not destroy itself mid-call.
void UIEventListener::OnUIPress(bool pressed) {
    if (BoolDelegate fn = onPress) fn(Ref<GameObject>(&GetGameObject()), pressed);
}

void UIEventListener::OnUIDrag(glm::vec2 delta) {
    if (VectorDelegate fn = onDrag) fn(Ref<GameObject>(&GetGameObject()), delta);
}

void UIEventListener::OnUIClick() {
    if (VoidDelegate fn = onClick) fn(Ref<GameObject>(&GetGameObject()));
}

void UIEventListener::OnUISelect(bool selected) {
    if (BoolDelegate fn = onSelect) fn(Ref<GameObject>(&GetGameObject()), selected);
}

}  // namespace engine
