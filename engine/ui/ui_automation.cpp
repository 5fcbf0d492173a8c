/*
 * Finds UI objects by name and acts on them as input would. Click turns the button's object into a
 * screen point through its UI camera and queues touches there, so the outcome depends on what
 * UICamera later finds at that point. SetInputText skips the queue and writes to the field at
 * once.
 */
#include "engine/ui/ui_automation.h"

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_box_collider.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_input.h"

namespace engine {

namespace {

// Names must match exactly; among duplicates the first in the order of FindObjectsOfType wins.
template <typename T>
Ref<T> FindNamed(std::string_view name) {
    for (const Ref<T>& c : Object::FindObjectsOfType<T>()) {
        if (c->Name() == name) return c;
    }
    return {};
}

// Returns false in every case, so callers can report and return in one statement; a null `error`
// drops the message.
bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

}  // namespace

Ref<UIButton> UIAutomation::FindButton(std::string_view objectName) { return FindNamed<UIButton>(objectName); }

Ref<UIInput> UIAutomation::FindInput(std::string_view objectName) { return FindNamed<UIInput>(objectName); }

std::optional<glm::vec2> UIAutomation::ScreenPointOf(const GameObject& uiObject, const glm::vec3& world) {
    const Ref<UICamera> camera = UICamera::ForObject(uiObject);
    if (!camera) return std::nullopt;
    return glm::vec2(camera->WorldToScreen(world));
}

std::optional<glm::vec2> UIAutomation::ScreenPointOf(const GameObject& uiObject) {
    const Ref<UIBoxCollider> box = uiObject.GetComponent<UIBoxCollider>();
    return ScreenPointOf(uiObject, box ? box->WorldCenter() : uiObject.GetTransform().Position());
}

bool UIAutomation::Click(std::string_view buttonName, std::string* error) {
    const Ref<UIButton> button = FindButton(buttonName);
    if (!button) return Fail(error, fmt::format("no active button named {}", buttonName));
    const auto point = ScreenPointOf(button->GetGameObject());
    if (!point) return Fail(error, fmt::format("no UI camera shows {}", buttonName));
    // Both touches use the same point, so no movement can cost the click. Returning true means
    // that they were queued, not that the button was clicked.
    Input::InjectTouch(TouchAction::Down, *point, kClickFinger);
    Input::InjectTouch(TouchAction::Up, *point, kClickFinger);
    return true;
}

bool UIAutomation::SetInputText(std::string_view inputName, std::string text, std::string* error) {
    const Ref<UIInput> input = FindInput(inputName);
    if (!input) return Fail(error, fmt::format("no active input field named {}", inputName));
    input->SetValue(std::move(text));
    return true;
}

void UIAutomation::InjectTouch(TouchAction action, glm::vec2 pixels, int fingerId) {
    Input::InjectTouch(action, pixels, fingerId);
}

}  // namespace engine
