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

PushSources TankCentresPushing(glm::vec3 p, glm::vec3 q, float radius) {
    PushSources out;
    const glm::vec3 push{q.x - p.x, 0.0f, q.z - p.z};
    const float length = glm::length(push);
    // A little over r / 2 still counts: q carries the rounding of a float push.
    if (!(length > 1e-6f) || length > radius * 0.5f + 1e-3f) return out;
    const glm::vec3 back = -push / length;
    const bool below = length < radius * 0.5f - 1e-6f;  // both cases of a pair give this push
    // Touching afterwards: the centres were 2r - |push| apart.
    out.mCentres[out.mCount++] = p + back * (2.0f * radius - length);
    // From deeper in: the push was the overlap's depth |P - C| - r.
    if (below) out.mCentres[out.mCount++] = p + back * (radius + length);
    // Closer than r, toward the centre: by r - |P - C|, or all the way onto it.
    out.mCentres[out.mCount++] = p - back * (radius - length);
    if (below) out.mCentres[out.mCount++] = p - back * length;
    return out;
}

}  // namespace rules
