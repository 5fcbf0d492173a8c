#include "engine/physics/physics.h"

#include "engine/physics/physics_world.h"

namespace engine {

std::vector<Ref<Collider>> Physics::OverlapSphere(Vector3 centre, float radius) {
    std::vector<Ref<Collider>> results;
    detail::World().Query(Sphere{centre, radius}, results);
    return results;
}

std::size_t Physics::OverlapSphereNonAlloc(Vector3 centre, float radius,
                                           std::vector<Ref<Collider>>& results) {
    return detail::World().Query(Sphere{centre, radius}, results);
}

const PhysicsSettings& Physics::Settings() {
    return detail::World().Settings();
}

void Physics::Configure(const PhysicsSettings& settings) {
    detail::World().Configure(settings);
}

void Physics::Reset() {
    detail::World().Configure(PhysicsSettings{});
}

PhysicsStats Physics::Stats() {
    return detail::World().Stats();
}

}  // namespace engine
