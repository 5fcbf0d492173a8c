#include "rules/push_out_rule.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace rules {

glm::vec3 PushAwayFrom(glm::vec3 p, glm::vec3 c, float radius) {
    glm::vec3 v{p.x - c.x, 0.0f, p.z - c.z};
    const float m = glm::length(v);
    const float limit = std::clamp(radius - m, 0.0f, radius);
    if (m > limit) v *= limit / m;
    return p + v;
}

glm::vec3 PointOnSphereToward(glm::vec3 centre, float radius, glm::vec3 to) {
    const glm::vec3 u = to - centre;
    const float len = glm::length(u);
    return len > 1e-5f ? centre + u / len * radius : centre;
}

}  // namespace rules
