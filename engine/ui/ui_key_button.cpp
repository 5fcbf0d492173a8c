#include "engine/ui/ui_key_button.h"

#include <limits>
#include <optional>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/ui/ui_automation.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_widget.h"

namespace engine {

int UIKeyButton::TopDepth() const {
    int top = std::numeric_limits<int>::min();
    for (const Ref<UIWidget>& w : GetGameObject().GetComponentsInChildren<UIWidget>()) {
        if (w->Depth() > top) top = w->Depth();
    }
    return top;
}

void UIKeyButton::Update() {
    if (!Input::GetKeyDown(mKey)) return;
    Ref<UIButton> button = GetGameObject().GetComponent<UIButton>();
    if (!button || !button->IsEnabled()) return;
    const int mine = TopDepth();
    for (const Ref<UIKeyButton>& other : Object::FindObjectsOfType<UIKeyButton>()) {
        if (other.Get() == this || other->mKey != mKey || !other->IsActiveAndEnabled()) continue;
        // Equal depths: the one made first wins, so exactly one takes the key.
        const int theirs = other->TopDepth();
        if (theirs > mine || (theirs == mine && other->InstanceId() < InstanceId())) return;
    }
    // Covered by a panel (a form open over the screen): a press there would
    // not reach the button, so the key does not either.
    if (const std::optional<glm::vec2> at = UIAutomation::ScreenPointOf(GetGameObject())) {
        Ref<GameObject> hit = UICamera::Raycast(*at);
        bool mine = false;
        for (const Transform* t = hit ? &hit->GetTransform() : nullptr; t && !mine; t = t->Parent()) {
            mine = &t->GetGameObject() == &GetGameObject();
        }
        if (!mine) return;
    }
    // Taken, so that a shortcut under a panel this click closes does not
    // act on the same press later in the frame.
    if (Input::TakeKeyDown(mKey)) button->OnUIClick();
}

}  // namespace engine
