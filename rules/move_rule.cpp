/*
 * Steps a position horizontally: at speed 4, 0.04 seconds move it 0.16 along theta.
 */
#include "rules/move_rule.h"

#include <cmath>

namespace rules {

glm::vec3 MoveDirection(float theta) { return {std::cos(theta), 0.0f, std::sin(theta)}; }

glm::vec3 MoveStep(glm::vec3 from, float speed, float theta, float seconds) {
    return from + MoveDirection(theta) * (speed * seconds);
}

}  // namespace rules
