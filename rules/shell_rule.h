#pragma once

// How a shell flies, as the server judges it and the shooter's client shows
// it: straight from where it leaves the gun, along its heading, at
// kBulletSpeed. Both ends test what it meets at the same points of its line,
// kShellSampleSpacing apart from the muzzle, so a shell that grazes a wall
// meets it on both or on neither.

#include <glm/vec3.hpp>

#include "rules/game_rules.h"

namespace rules {

inline constexpr float kShellSampleSpacing = kBulletRadius;

// A shell's direction for heading a: (cos a, 0, -sin a).
glm::vec3 HeadingDirection(float heading);
// Where a shell fired along `heading` leaves the gun of a tank at `tank`.
glm::vec3 Muzzle(glm::vec3 tank, float heading);
// The point `distance` along a shell's line.
glm::vec3 ShellPoint(glm::vec3 muzzle, float heading, float distance);
// The distance from the muzzle of a shell's sample `index` (1, 2, ...).
inline float ShellSampleDistance(int index) { return static_cast<float>(index) * kShellSampleSpacing; }

}  // namespace rules
