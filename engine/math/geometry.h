#pragma once

// Closest-point queries on the collider shapes. Pure functions of world-space
// values, so the client's collision and the development server's give the
// same answers: both take their boxes from here.

#include "engine/math/rotation.h"
#include "engine/math/vector.h"

namespace engine {

// An axis-aligned box in world space.
struct Bounds {
    Vector3 min{0.0f, 0.0f, 0.0f};
    Vector3 max{0.0f, 0.0f, 0.0f};

    Vector3 Center() const { return (min + max) * 0.5f; }
    Vector3 Size() const { return max - min; }
    bool Contains(Vector3 p) const;
};

// A node's world transform: a point in the node's local space maps to
// position + rotation * (scale * local).
struct Pose {
    Vector3 position{0.0f, 0.0f, 0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 scale{1.0f, 1.0f, 1.0f};

    Vector3 ToWorld(Vector3 local) const;
    // The inverse of ToWorld. An axis scaled to 0 has no extent: its local
    // coordinate comes back as 0 rather than infinity.
    Vector3 ToLocal(Vector3 world) const;
};

// The point of `box` closest to `to`: `to` itself when it is inside.
Vector3 ClosestPointOnBounds(const Bounds& box, Vector3 to);

// A box turned by `rotation`: `halfExtents` (never negative) run along the
// box's own axes from `center`.
struct OrientedBox {
    Vector3 center{0.0f, 0.0f, 0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 halfExtents{0.5f, 0.5f, 0.5f};
};

// The world-space box of a box collider of `size` centred at `center` in
// the local space of the node at `node`.
OrientedBox OrientedBoxOf(const Pose& node, Vector3 center, Vector3 size);

// The point of the solid box closest to p: p itself when it is inside.
Vector3 ClosestPoint(const OrientedBox& box, Vector3 p);
// Whether the solid box meets the sphere (centre, radius); touching counts.
bool OverlapsSphere(const OrientedBox& box, Vector3 centre, float radius);

// The world-space axis-aligned bounds of a box collider of `size` whose
// centre sits at `center` in the local space of the node at `node`.
Bounds BoxWorldBounds(const Pose& node, Vector3 center, Vector3 size);

// The point of an oriented box closest to `to`: `to` is taken into the box
// node's local space, clamped to the box (centre offset, +-size/2) and taken
// back to world space. A point inside the box comes back unchanged.
Vector3 ClosestPointOnOrientedBox(const Pose& node, Vector3 center, Vector3 size, Vector3 to);

// The point of a box collider's box (as OrientedBoxOf) that a tank pushes
// away from: the closest point of its world bounds while the node is not
// turned (the same point, without the rotation's rounding), else of the
// oriented box. The client's push-out and the server's check of it both
// take it from here, so they agree to the bit.
Vector3 BoxReferencePoint(const Pose& node, Vector3 center, Vector3 size, Vector3 to);

// The point of a sphere's surface toward `to`. When `to` is closer to the
// centre than kNormalizeEpsilon the direction is zero and the centre itself
// is returned.
Vector3 PointOnSphereToward(Vector3 center, float radius, Vector3 to);

}  // namespace engine
