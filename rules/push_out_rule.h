#pragma once

// The push-out rule that keeps a tank out of the arena's shapes, as the
// client predicts it and the server checks it.
//
// The tank is a circle of radius r about its position P in the ground plane.
// Each shape the sphere (P, r) overlaps is reduced to a reference point C
// (the closest point of a box; the surface point of a sphere toward P; a
// capsule counts as a sphere of its radius), and the tank moves horizontally
// straight away from C: by r - |P - C| but never more than |P - C|, so a
// shallow overlap ends touching and a deep one clears over a few moves. A
// tank whose centre is on C is not pushed. Height never changes. One pass, in
// shape order; the overlap set is taken before the first push.

#include <glm/vec3.hpp>

namespace rules {

// P moved away from C by the rule above.
glm::vec3 PushAwayFrom(glm::vec3 p, glm::vec3 c, float radius);

// The point on the sphere (centre, radius) toward `to`; the centre itself
// when `to` is within 1e-5 of it.
glm::vec3 PointOnSphereToward(glm::vec3 centre, float radius, glm::vec3 to);

// The inverse of the push between two tanks of `radius`: where the other
// tank's centre stands (horizontally; height taken from `p`) if the push
// out of it, PushAwayFrom(p, PointOnSphereToward(centre, radius, p), radius),
// moved `p` to `q`. Centres between r and 2r apart push p away, either to
// touching or by the overlap's depth; closer ones, their reference point
// beyond p, pull it toward the centre by r minus their distance or by the
// distance itself. So up to four centres fit; none when q is not a push of p
// (it does not move, or moves by more than r / 2).
struct PushSources {
    glm::vec3 mCentres[4];
    int mCount = 0;
};
PushSources TankCentresPushing(glm::vec3 p, glm::vec3 q, float radius);

}  // namespace rules
