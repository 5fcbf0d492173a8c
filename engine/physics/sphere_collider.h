#pragma once

// A sphere of `radius` centred at `center` in its object's local space. Its
// world radius is scaled by the largest absolute component of the object's
// world scale, so it stays a sphere.

#include "engine/physics/collider.h"

namespace engine {

class SphereCollider final : public Collider {
public:
    struct Config {
        Vector3 center{0.0f, 0.0f, 0.0f};
        float radius = 0.5f;
        bool isTrigger = false;
    };

    SphereCollider() = default;
    explicit SphereCollider(const Config& config);

    Vector3 Center() const { return mCenter; }
    void SetCenter(Vector3 center);
    // A negative radius counts by its size.
    float Radius() const { return mRadius; }
    void SetRadius(float radius);

    Sphere WorldSphere() const;
    // The point of the world sphere's surface toward `to` (the centre when
    // `to` is at the centre).
    Vector3 SurfacePointToward(Vector3 to) const;

    WorldGeometry ComputeWorldGeometry() const override;

private:
    Vector3 mCenter{0.0f, 0.0f, 0.0f};
    float mRadius = 0.5f;
};

}  // namespace engine
