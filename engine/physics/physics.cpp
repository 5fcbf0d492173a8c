/*
 * Static front for the single PhysicsWorld, which holds the index, settings and counters. Each
 * call is passed straight on, so any ordering or checking happens there.
 */
#include "engine/physics/physics.h"

#include "engine/physics/physics_world.h"

namespace engine {

std::vector<Ref<Collider>> Physics::OverlapSphere(Vector3 centre, float radius) {
    std::vector<Ref<Collider>> results;
    detail::PhysicsWorld::Instance().Query(Sphere{centre, radius}, results);
    return results;
}

std::size_t Physics::OverlapSphereNonAlloc(Vector3 centre, float radius,
                                           std::vector<Ref<Collider>>& results) {
    return detail::PhysicsWorld::Instance().Query(Sphere{centre, radius}, results);
}

const PhysicsSettings& Physics::Settings() {
    return detail::PhysicsWorld::Instance().Settings();
}

void Physics::Configure(const PhysicsSettings& settings) {
    detail::PhysicsWorld::Instance().Configure(settings);
}

void Physics::Reset() {
    // Configure replaces the settings and places the registered colliders again, so none has to be
    // enabled anew.
    detail::PhysicsWorld::Instance().Configure(PhysicsSettings{});
}

PhysicsStats Physics::Stats() {
    return detail::PhysicsWorld::Instance().Stats();
}

}  // namespace engine
