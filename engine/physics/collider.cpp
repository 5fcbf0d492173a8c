/*
 * Links a collider's life cycle to the physics index and answers exact tests on its current shape.
 * Enabling adds it, disabling removes it, and a changed value only marks it for a later refresh.
 */
#include "engine/physics/collider.h"

#include "engine/physics/physics_world.h"

namespace engine {

Collider::~Collider() {
    // Engine::Reset releases objects without their callbacks.
    if (mIndex.registered) detail::PhysicsWorld::Instance().Remove(*this);
}

bool Collider::OverlapsSphere(Vector3 centre, float radius) const {
    const Sphere sphere{centre, radius};
    return std::visit([&sphere](const auto& shape) { return Overlaps(shape, sphere); },
                      GetWorldShape());
}

Vector3 Collider::ClosestPoint(Vector3 to) const {
    return std::visit([to](const auto& shape) { return engine::ClosestPoint(shape, to); },
                      GetWorldShape());
}

void Collider::SetIsTrigger(bool isTrigger) {
    mIsTrigger = isTrigger;
    // The index copies the trigger flag along with the shape, so a new flag needs a refresh too.
    ShapeChanged();
}

void Collider::ShapeChanged() {
    detail::PhysicsWorld::Instance().MarkDirty(*this);
}

void Collider::OnEnable() {
    detail::PhysicsWorld::Instance().Add(*this);
}

void Collider::OnDisable() {
    detail::PhysicsWorld::Instance().Remove(*this);
}

}  // namespace engine
