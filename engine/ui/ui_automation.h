#pragma once

// Driving the UI from input scripts and tests as a player would: clicks go
// through the input queue and the UI camera (so whatever lies on top at
// that point takes them), text goes straight into the field.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/ref.h"
#include "engine/input/input.h"

namespace engine {

class UIButton;
class UIInput;

class UIAutomation {
public:
    // The finger that Click uses, apart from the ones scripts touch with.
    static constexpr int kClickFinger = 99;

    // The first button (in creation order) on an active object with this
    // name; empty when there is none.
    static Ref<UIButton> FindButton(std::string_view objectName);
    static Ref<UIInput> FindInput(std::string_view objectName);

    // Where a UI object shows on the screen, in pixels: the centre of its
    // UIBoxCollider (else its position) through the UI camera of its root.
    // Empty when there is no UI camera.
    static std::optional<glm::vec2> ScreenPointOf(const GameObject& uiObject);
    // A world point of the UI that `uiObject` belongs to, in screen pixels.
    static std::optional<glm::vec2> ScreenPointOf(const GameObject& uiObject, const glm::vec3& world);

    // Queues a press and a release at the centre of the named button, which
    // the next two frames turn into a click. False (with `error` set when
    // given) when there is no such active button or no UI camera.
    static bool Click(std::string_view buttonName, std::string* error = nullptr);
    // Sets the value of the named input field (onChange fires as usual).
    static bool SetInputText(std::string_view inputName, std::string text, std::string* error = nullptr);
    // A touch at screen pixels (origin bottom left).
    static void InjectTouch(TouchAction action, glm::vec2 pixels, int fingerId = 0);
};

}  // namespace engine
