#pragma once

// The node tree of a UIJoystick, for a scene that chooses the widget: the
// widget's object (its frame widget and a touch box that follows it) with
// the "bg" and "thumb" sprites below it.

#include <glm/vec3.hpp>

#include <string>

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "movement/ui_joystick.h"

namespace movement {

struct UIJoystickLayout {
    std::string name = "TouchJoystick";
    glm::vec3 position{0.0f};  // under the parent
    int radius = 100;
    bool limitInCircle = true;
    int depth = 10;  // of the frame; background and thumb draw above it
    std::string bgSprite = "joystick_bg";
    std::string thumbSprite = "joystick_stick";
};

engine::Ref<UIJoystick> BuildUIJoystick(const engine::Ref<engine::Transform>& parent, const UIJoystickLayout& layout);

}  // namespace movement
