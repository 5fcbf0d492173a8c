#pragma once

// The client's move angle. An input direction (x, y) becomes the angle
// theta of atan2(y, x), with the half turn always +pi and a zero vector 0;
// a move of angle theta travels along (cos theta, 0, sin theta), so the
// input's x is world X and its y world Z. The hull is drawn at heading
// -theta, which points the tank's forward along the same direction.

#include "engine/math/vector.h"
#include "rules/move_rule.h"

namespace movement {

float MoveAngle(engine::Vector2 dir);
using rules::MoveDirection;

}  // namespace movement
