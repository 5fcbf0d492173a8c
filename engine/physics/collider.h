#pragma once

// Base of the box, sphere and capsule colliders: a shape on a scene object
// that the overlap query (Physics::OverlapSphere) finds while the collider
// is enabled and its object active. Nothing moves by physics: a collider's
// world shape is wherever its object's transform puts it.
//
// World shapes honour the object's world position, rotation and (lossy)
// scale. The physics index keeps a copy of each enabled collider's world
// shape and refreshes it lazily, before the next query, after the transform
// or a shape value changed.

#include <cstddef>
#include <cstdint>
#include <variant>

#include "engine/core/behaviour.h"
#include "engine/physics/shapes.h"

namespace engine {

namespace detail {
class PhysicsWorld;
}

class Collider : public Behaviour {
public:
    using WorldShape = std::variant<OrientedBox, Sphere, Capsule>;
    struct WorldGeometry {
        WorldShape shape;
        Bounds bounds;
    };

    ~Collider() override;

    // Triggers take part in queries unless PhysicsSettings says otherwise.
    bool IsTrigger() const { return mIsTrigger; }
    void SetIsTrigger(bool isTrigger);

    // World-space axis-aligned bounds of the shape as its object stands now.
    Bounds GetBounds() const { return ComputeWorldGeometry().bounds; }
    WorldShape GetWorldShape() const { return ComputeWorldGeometry().shape; }
    virtual WorldGeometry ComputeWorldGeometry() const = 0;

    // The exact test of the shape as it stands now, whether or not the
    // collider is enabled.
    bool OverlapsSphere(Vector3 centre, float radius) const;
    // The point of the solid shape closest to `to` (`to` itself inside).
    Vector3 ClosestPoint(Vector3 to) const;

protected:
    Collider() = default;
    explicit Collider(bool isTrigger) : mIsTrigger(isTrigger) {}

    // Derived classes call this when a shape value changes: the index
    // refreshes its copy before the next query.
    void ShapeChanged();

    void OnEnable() final;
    void OnDisable() final;

private:
    friend class detail::PhysicsWorld;

    // Owned by the physics index while the collider is in it.
    struct IndexState {
        bool registered = false;
        std::size_t slot = 0;                                  // its entry in the index
        std::size_t dirtySlot = static_cast<std::size_t>(-1);  // in the dirty list, -1 when clean
        const Transform* transform = nullptr;
    };

    bool mIsTrigger = false;
    IndexState mIndex;
};

}  // namespace engine
