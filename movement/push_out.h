#pragma once

// The push-out that keeps the local tank out of the arena's shapes.
//
// The tank is a circle of radius r about its position in the ground plane.
// Each shape it overlaps is reduced to a reference point C, and the tank
// moves horizontally straight away from C: by r - |P - C| but never more
// than |P - C|, so a shallow overlap ends touching and a deep one clears
// over a few moves. A tank whose centre is on C (inside a box, or at a
// sphere's centre) is not pushed. Height never changes.
//
// These are the pure rules; ApplyPushOut runs them over the colliders the
// physics query finds.

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/geometry.h"
#include "engine/physics/collider.h"

namespace movement {

// P moved away from C by the rule above.
engine::Vector3 PushAwayFrom(engine::Vector3 p, engine::Vector3 c, float radius);

// The reference point of a box collider (`center`, `size` in the local space
// of the node at `node`): the closest point of its world axis-aligned bounds
// when the node is not rotated, of the oriented box otherwise.
engine::Vector3 BoxReferencePoint(const engine::Pose& node, engine::Vector3 center, engine::Vector3 size,
                                  engine::Vector3 to);

// The reference point of a sphere or capsule collider: the point toward `to`
// on a sphere of `radius` x `scaleX` about its node's position (the
// collider's centre offset, and a capsule's height and axis, play no part).
engine::Vector3 RoundReferencePoint(engine::Vector3 nodePosition, float radius, float scaleX, engine::Vector3 to);

// One push-out pass for the tank `self` of radius `radius` standing at
// `position`: every collider overlapping the sphere (position, radius), in
// the physics query's order, except the tank's own, the ground's and the
// bullets'. Box, sphere and capsule colliders push by the rules above; any
// other kind pushes from the world origin. `scratch` holds the query's
// results, so a caller that keeps it allocates nothing per move. Returns the
// new position.
engine::Vector3 ApplyPushOut(const engine::GameObject& self, engine::Vector3 position, float radius,
                             std::vector<engine::Ref<engine::Collider>>& scratch);

}  // namespace movement
