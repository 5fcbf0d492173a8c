/*
 * Gives a shell's direction, start and later points from its heading.
 */
#include "rules/shell_rule.h"

#include <cmath>

namespace rules {

glm::vec3 HeadingDirection(float heading) { return {std::cos(heading), 0.0f, -std::sin(heading)}; }

glm::vec3 Muzzle(glm::vec3 tank, float heading) {
    // Heading 0 at the origin gives (1, 0.5, 0): 0.75 + 0.2 + 0.05 forward.
    return tank + HeadingDirection(heading) * kMuzzleDistance + glm::vec3{0.0f, kBulletHeight, 0.0f};
}

glm::vec3 ShellPoint(glm::vec3 muzzle, float heading, float distance) { return muzzle + HeadingDirection(heading) * distance; }

}  // namespace rules
