/*
 * Places a local box in the world using its object's pose. World geometry is worked out anew on
 * each call, so the class stores only the local centre and size. The setters store first and then
 * report the change, which lets the physics index refresh its copy.
 */
#include "engine/physics/box_collider.h"

#include <glm/common.hpp>

namespace engine {

namespace {

OrientedBox BoxAt(const Pose& pose, Vector3 center, Vector3 size) {
    // The absolute value lets mirrored scales work: size 2 at scale -3 gives a half extent of 3.
    return {.center = pose.ToWorld(center),
            .rotation = pose.rotation,
            .halfExtents = glm::abs(pose.scale * size) * 0.5f};
}

}  // namespace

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
    return BoxAt(GetTransform().WorldPose(), mCenter, mSize);
}

Vector3 BoxCollider::ClosestPointOnBounds(Vector3 to) const {
    return engine::ClosestPointOnBounds(GetBounds(), to);
}

Vector3 BoxCollider::ClosestPointOnOrientedBox(Vector3 to) const {
    return engine::ClosestPointOnOrientedBox(GetTransform().WorldPose(), mCenter, mSize, to);
}

Collider::WorldGeometry BoxCollider::ComputeWorldGeometry() const {
    const Pose pose = GetTransform().WorldPose();
    return {.shape = BoxAt(pose, mCenter, mSize), .bounds = BoxWorldBounds(pose, mCenter, mSize)};
}

}  // namespace engine
