#pragma once

// How a move travels, as the client predicts it and the server replays it:
// a move of angle theta goes along (cos theta, 0, sin theta) at its speed
// for its time, and is then pushed out of the arena (push_out_rule.h).

#include <glm/vec3.hpp>

namespace rules {

glm::vec3 MoveDirection(float theta);

// `from` moved `speed * seconds` along MoveDirection(theta), before push-out.
glm::vec3 MoveStep(glm::vec3 from, float speed, float theta, float seconds);

}  // namespace rules
