/*
 * Keeps a sphere in local space and derives its world form from the object's current pose on
 * request, so nothing computed here can go stale.
 */
#include "engine/physics/sphere_collider.h"

#include <algorithm>
#include <cmath>

namespace engine {

SphereCollider::SphereCollider(const Config& config)
    : Collider(config.isTrigger), mCenter(config.center), mRadius(config.radius) {}

void SphereCollider::SetCenter(Vector3 center) {
    mCenter = center;
    // Called after the field is stored, so that whatever reads the shape from here on gets the new
    // value.
    ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
    mRadius = radius;
    ShapeChanged();
}

Sphere SphereCollider::WorldSphere() const {
    const Pose pose = GetTransform().WorldPose();
    // Scale (2, -3, 1) with radius 0.5 gives 1.5; absolute values keep a mirrored object's radius
    // positive.
    const float scale =
        std::max({std::fabs(pose.scale.x), std::fabs(pose.scale.y), std::fabs(pose.scale.z)});
    return {.center = pose.ToWorld(mCenter), .radius = std::fabs(mRadius) * scale};
}

Vector3 SphereCollider::SurfacePointToward(Vector3 to) const {
    const Sphere sphere = WorldSphere();
    return PointOnSphereToward(sphere.center, sphere.radius, to);
}

Collider::WorldGeometry SphereCollider::ComputeWorldGeometry() const {
    const Sphere sphere = WorldSphere();
    return {.shape = sphere, .bounds = BoundsOf(sphere)};
}

}  // namespace engine
