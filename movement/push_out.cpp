/*
 * Moves a position out of the colliders found around it. ApplyPushOut queries the physics world
 * once, skips what is no obstacle and, for each collider left, lets ReferencePoint pick a point by
 * collider type and rules::PushAwayFrom move the position away from it.
 */
#include "movement/push_out.h"

#include "engine/math/scalar.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/sphere_collider.h"
#include "rules/push_out_rule.h"
#include "world/arena_markers.h"
#include "world/i_bullet.h"

namespace movement {

engine::Vector3 RoundReferencePoint(engine::Vector3 nodePosition, float radius, float scaleX, engine::Vector3 to) {
    // The scale multiplies the radius: 0.5 at scale 2 gives a sphere of radius 1.
    return rules::PointOnSphereToward(nodePosition, radius * scaleX, to);
}

namespace {

bool IsObstacle(const engine::GameObject& self, const engine::GameObject& go) {
    return &go != &self && !go.GetComponent<world::SceneGround>() && !go.GetComponent<world::IBullet>();
}

engine::Vector3 ReferencePoint(const engine::Collider& collider, engine::Vector3 to) {
    const engine::Transform& node = collider.GetTransform();
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&collider)) {
        return engine::BoxReferencePoint(node.WorldPose(), box->Center(), box->Size(), to);
    }
    if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(&collider)) {
        return RoundReferencePoint(node.Position(), sphere->Radius(), node.LocalScale().x, to);
    }
    if (const auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(&collider)) {
        return RoundReferencePoint(node.Position(), capsule->Radius(), node.LocalScale().x, to);
    }
    return engine::kVector3Zero;
}

}  // namespace

engine::Vector3 ApplyPushOut(const engine::GameObject& self, engine::Vector3 position, float radius,
                             std::vector<engine::Ref<engine::Collider>>& scratch) {
    engine::Physics::OverlapSphereNonAlloc(position, radius, scratch);
    for (const engine::Ref<engine::Collider>& collider : scratch) {
        if (!collider || !IsObstacle(self, collider->GetGameObject())) continue;
        // Each push starts from the position the previous one left, and the reference point is
        // taken toward that moved position, so the result can depend on the order of the query.
        position = rules::PushAwayFrom(position, ReferencePoint(*collider, position), radius);
    }
    return position;
}

}  // namespace movement
