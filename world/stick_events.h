#pragma once

// What a touch stick reports, as the HUD listens to it: a direction while it
// is dragged, and its release. The stick widget lives in the movement module
// and derives from this; the HUD finds it with As<StickEvents>().

#include <glm/vec2.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"

namespace world {

class StickEvents : public engine::Behaviour {
public:
    // The normalised direction, on every drag far enough from the centre.
    engine::Event<glm::vec2> onJoystickMove;
    // The finger was lifted.
    engine::Event<> onJoystickEnd;

protected:
    StickEvents() = default;
};

}  // namespace world
