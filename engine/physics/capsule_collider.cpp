/*
 * Turns a local centre, radius, height and axis number into a world capsule, stored as a segment
 * and a radius. WorldCapsule does the conversion, and both the surface point and the index
 * geometry start from it. Setters store the value and then report the change.
 */
#include "engine/physics/capsule_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {

// Keeps mDirection within 0 to 2, which WorldCapsule relies on when it uses it as a vector index.
int CheckedDirection(int direction) {
    if (direction >= CapsuleCollider::kDirectionX && direction <= CapsuleCollider::kDirectionZ)
        return direction;
    Log::Warning("Physics", "capsule direction {} is not 0, 1 or 2: the y axis is used", direction);
    return CapsuleCollider::kDirectionY;
}

}  // namespace

CapsuleCollider::CapsuleCollider(const Config& config)
    : Collider(config.isTrigger),
      mCenter(config.center),
      mRadius(config.radius),
      mHeight(config.height),
      mDirection(CheckedDirection(config.direction)) {}

void CapsuleCollider::SetCenter(Vector3 center) {
    mCenter = center;
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
    mRadius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    mHeight = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int direction) {
    mDirection = CheckedDirection(direction);
    ShapeChanged();
}

Capsule CapsuleCollider::WorldCapsule() const {
    const Pose pose = GetTransform().WorldPose();
    const int a = mDirection;
    // The two axes across the capsule, found by wrapping round: direction 2 gives 0 and 1.
    const int b = (a + 1) % 3;
    const int c = (a + 2) % 3;
    const float radius =
        std::fabs(mRadius) * std::max(std::fabs(pose.scale[b]), std::fabs(pose.scale[c]));
    const float height = std::fabs(mHeight * pose.scale[a]);
    // The caps take one radius off each end. Radius 0.5 and height 2 along y at scale (1, 3, 2)
    // give radius 1, height 6 and a half segment of 2.
    const float halfSegment = std::max(0.0f, height * 0.5f - radius);
    Vector3 axis{0.0f, 0.0f, 0.0f};
    axis[a] = 1.0f;
    const Vector3 centre = pose.ToWorld(mCenter);
    const Vector3 offset = pose.rotation * axis * halfSegment;
    return {.start = centre - offset, .end = centre + offset, .radius = radius};
}

Vector3 CapsuleCollider::SurfacePointToward(Vector3 to) const {
    const Capsule capsule = WorldCapsule();
    return PointOnSphereToward(ClosestPointOnSegment(capsule.start, capsule.end, to),
                               capsule.radius, to);
}

Collider::WorldGeometry CapsuleCollider::ComputeWorldGeometry() const {
    const Capsule capsule = WorldCapsule();
    return {.shape = capsule, .bounds = BoundsOf(capsule)};
}

}  // namespace engine
