/*
 * Places a box, kept as a local centre and size, in the world through its object's current pose.
 * Nothing computed is cached here, so the setters need only store the value and then report it
 * through ShapeChanged.
 */
#include "engine/physics/box_collider.h"

#include <glm/common.hpp>

namespace engine {

BoxCollider::BoxCollider(const Config& config)
    : Collider(config.isTrigger), mCenter(config.center), mSize(config.size) {}

void BoxCollider::SetCenter(Vector3 center) {
    mCenter = center;
    ShapeChanged();
}

void BoxCollider::SetSize(Vector3 size) {
    mSize = size;
    ShapeChanged();
}

OrientedBox BoxCollider::WorldBox() const {
    return OrientedBoxOf(GetTransform().WorldPose(), mCenter, mSize);
}

Vector3 BoxCollider::ClosestPointOnBounds(Vector3 to) const {
    // The engine:: prefix is needed: unqualified, the name would find this member instead of the
    // free function.
    return engine::ClosestPointOnBounds(GetBounds(), to);
}

Vector3 BoxCollider::ClosestPointOnOrientedBox(Vector3 to) const {
    return engine::ClosestPointOnOrientedBox(GetTransform().WorldPose(), mCenter, mSize, to);
}

Collider::WorldGeometry BoxCollider::ComputeWorldGeometry() const {
    const Pose pose = GetTransform().WorldPose();
    return {.shape = OrientedBoxOf(pose, mCenter, mSize), .bounds = BoxWorldBounds(pose, mCenter, mSize)};
}

}  // namespace engine
