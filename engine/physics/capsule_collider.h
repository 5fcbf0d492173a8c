#pragma once

// A capsule centred at `center` in its object's local space: `height` from
// end to end along the local axis `direction` (0 = x, 1 = y, 2 = z),
// hemispheres of `radius` at the ends. In world space the height is scaled
// by the object's scale along that axis and the radius by the larger
// absolute scale of the other two; a height under twice the radius leaves a
// sphere.

#include "engine/physics/collider.h"

namespace engine {

class CapsuleCollider final : public Collider {
public:
    static constexpr int kDirectionX = 0;
    static constexpr int kDirectionY = 1;
    static constexpr int kDirectionZ = 2;

    struct Config {
        Vector3 center{0.0f, 0.0f, 0.0f};
        float radius = 0.5f;
        float height = 2.0f;
        int direction = kDirectionY;
        bool isTrigger = false;
    };

    CapsuleCollider() = default;
    explicit CapsuleCollider(const Config& config);

    Vector3 Center() const { return mCenter; }
    void SetCenter(Vector3 center);
    // Negative values count by their size.
    float Radius() const { return mRadius; }
    void SetRadius(float radius);
    float Height() const { return mHeight; }
    void SetHeight(float height);
    // Outside 0..2 is logged and taken as the y axis.
    int Direction() const { return mDirection; }
    void SetDirection(int direction);

    Capsule WorldCapsule() const;
    // The point of the capsule's surface toward `to`, seen from the point of
    // its axis closest to `to`.
    Vector3 SurfacePointToward(Vector3 to) const;

    WorldGeometry ComputeWorldGeometry() const override;

private:
    Vector3 mCenter{0.0f, 0.0f, 0.0f};
    float mRadius = 0.5f;
    float mHeight = 2.0f;
    int mDirection = kDirectionY;
};

}  // namespace engine
