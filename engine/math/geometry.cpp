/*
 * Maps points between a node's local space and world space, and answers closest-point and overlap
 * questions by clamping in a frame where the box is axis-aligned. Functions taking a Pose undo or
 * apply its scale on the way; those taking an OrientedBox need only its rotation, because
 * OrientedBoxOf has already folded the scale into the half extents. Nothing here keeps state.
 */
#include "engine/math/geometry.h"

#include <glm/common.hpp>


namespace engine {

bool Bounds::Contains(Vector3 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

Vector3 Pose::ToWorld(Vector3 local) const { return position + rotation * (scale * local); }

Vector3 Pose::ToLocal(Vector3 world) const {
    // Undoes ToWorld in reverse order: position, rotation, then scale. Unturned at the origin with
    // scale (2, 0, 1), world (6, 5, 3) gives (3, 0, 3).
    const Vector3 unscaled = glm::inverse(rotation) * (world - position);
    Vector3 local;
    for (int i = 0; i < 3; ++i) local[i] = scale[i] == 0.0f ? 0.0f : unscaled[i] / scale[i];
    return local;
}

Vector3 ClosestPointOnBounds(const Bounds& box, Vector3 to) { return glm::clamp(to, box.min, box.max); }

Bounds BoxWorldBounds(const Pose& node, Vector3 center, Vector3 size) {
    const Vector3 half = size * 0.5f;
    // Starts from corner 0, so the loop begins at 1; a default Bounds would wrongly draw in the
    // origin.
    Bounds out{.min = node.ToWorld(center - half), .max = node.ToWorld(center - half)};
    for (int corner = 1; corner < 8; ++corner) {
        // Bits 0, 1 and 2 pick the side on x, y and z: corner 5 is +x, -y, +z.
        const Vector3 local{
            center.x + ((corner & 1) ? half.x : -half.x),
            center.y + ((corner & 2) ? half.y : -half.y),
            center.z + ((corner & 4) ? half.z : -half.z),
        };
        const Vector3 p = node.ToWorld(local);
        out.min = glm::min(out.min, p);
        out.max = glm::max(out.max, p);
    }
    return out;
}

Vector3 ClosestPointOnOrientedBox(const Pose& node, Vector3 center, Vector3 size, Vector3 to) {
    // A negative size would put clamp's lower limit above its upper one, which glm leaves
    // undefined.
    const Vector3 half = glm::abs(size) * 0.5f;
    const Vector3 local = node.ToLocal(to) - center;
    const Vector3 clamped = glm::clamp(local, -half, half);
    // Inside: hand `to` back as it was, free of the round trip's rounding. A
    // flat axis (scale 0) lost `to`'s offset along it, so it never counts.
    const bool flat = node.scale.x == 0.0f || node.scale.y == 0.0f || node.scale.z == 0.0f;
    if (clamped == local && !flat) return to;
    return node.ToWorld(clamped + center);
}

OrientedBox OrientedBoxOf(const Pose& node, Vector3 center, Vector3 size) {
    return {.center = node.ToWorld(center), .rotation = node.rotation, .halfExtents = glm::abs(node.scale * size) * 0.5f};
}

Vector3 ClosestPoint(const OrientedBox& box, Vector3 p) {
    const Vector3 local = glm::inverse(box.rotation) * (p - box.center);
    const Vector3 clamped = glm::clamp(local, -box.halfExtents, box.halfExtents);
    // Inside: `to` as it was, free of the round trip's rounding.
    if (clamped == local) return p;
    return box.center + box.rotation * clamped;
}

bool OverlapsSphere(const OrientedBox& box, Vector3 centre, float radius) {
    // In the box's frame the test is the axis-aligned one.
    const Vector3 local = glm::inverse(box.rotation) * (centre - box.center);
    const Vector3 clamped = glm::clamp(local, -box.halfExtents, box.halfExtents);
    // Compares squared lengths to spare a square root; a centre inside the box gives 0.
    return SqrMagnitude(clamped - local) <= radius * radius;
}

Vector3 BoxReferencePoint(const Pose& node, Vector3 center, Vector3 size, Vector3 to) {
    // The test has a tolerance: turns below about 0.16 degrees still take the bounds route.
    if (QuatApproxEqual(node.rotation, kQuaternionIdentity)) {
        return ClosestPointOnBounds(BoxWorldBounds(node, center, size), to);
    }
    return ClosestPointOnOrientedBox(node, center, size, to);
}

Vector3 PointOnSphereToward(Vector3 center, float radius, Vector3 to) {
    return center + Normalized(to - center) * radius;
}

}  // namespace engine
