#include "movement/move_angle.h"

#include <cmath>

namespace movement {

float MoveAngle(engine::Vector2 dir) {
    // The unsigned angle, negated below the x axis: y = -0 still gives +pi.
    const float unsignedAngle = std::atan2(std::fabs(dir.y), dir.x);
    return dir.y < 0.0f ? -unsignedAngle : unsignedAngle;
}

}  // namespace movement
