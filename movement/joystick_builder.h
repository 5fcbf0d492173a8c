#pragma once

// The node tree a Joystick needs, for scene builders: under a root object
// with the Joystick, the base "joystick" with its "background" ring,
// "stick" knob and "direction" arrow (sprites), and the touch area (a UI
// box collider with an event listener). Name the touch area after the stick
// ("LeftStick", "RightStick") so that automation pressing the named object
// lands in the middle of the resting area.

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "movement/joystick.h"

namespace movement {

struct JoystickLayout {
    std::string name = "Joystick";           // the root object, carrying the Joystick
    std::string touchAreaName = "TouchArea";  // the child with the box collider and listener
    glm::vec3 position{0.0f, 0.0f, 0.0f};    // the root's local position under its parent
    int depth = 10;                            // of the ring; knob and arrow draw above it
    int ringSize = 146;
    int knobSize = 70;
    int arrowSize = 40;
    std::string ringSprite = "joystick_bg";
    std::string knobSprite = "joystick_stick";
    std::string arrowSprite = "joystick_arrow";
};

engine::Ref<Joystick> BuildJoystick(const engine::Ref<engine::Transform>& parent, const JoystickLayout& layout);

}  // namespace movement
