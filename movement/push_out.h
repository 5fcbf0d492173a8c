#pragma once

// The client's side of the push-out that keeps the local tank out of the
// arena's shapes: the reference points of its colliders, and the pass over
// what the physics query finds. The rule itself is rules::PushAwayFrom
// (rules/push_out_rule.h), which the server applies too.

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/geometry.h"
#include "engine/physics/collider.h"

namespace movement {

// The reference point of a box collider (`center`, `size` in the local space
// of the node at `node`): the closest point of its world axis-aligned bounds
// when the node is not rotated, of the oriented box otherwise. The server
// takes its boxes' points from the same function.
using engine::BoxReferencePoint;

// The reference point of a sphere or capsule collider: the point toward `to`
// on a sphere of `radius` x `scaleX` about its node's position (the
// collider's centre offset, and a capsule's height and axis, play no part).
engine::Vector3 RoundReferencePoint(engine::Vector3 nodePosition, float radius, float scaleX, engine::Vector3 to);

// One push-out pass for the tank `self` of radius `radius` standing at
// `position`: every collider overlapping the sphere (position, radius), in
// the physics query's order, except the tank's own, the ground's and the
// bullets'. Box, sphere and capsule colliders push from the points above;
// any other kind pushes from the world origin. `scratch` holds the query's
// results, so a caller that keeps it allocates nothing per move. Returns the
// new position.
engine::Vector3 ApplyPushOut(const engine::GameObject& self, engine::Vector3 position, float radius,
                             std::vector<engine::Ref<engine::Collider>>& scratch);

}  // namespace movement
