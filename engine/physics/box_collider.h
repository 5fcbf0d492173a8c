#pragma once

// A box of `size` centred at `center` in its object's local space.

#include "engine/physics/collider.h"

namespace engine {

class BoxCollider final : public Collider {
public:
    struct Config {
        Vector3 center{0.0f, 0.0f, 0.0f};
        Vector3 size{1.0f, 1.0f, 1.0f};
        bool isTrigger = false;
    };

    BoxCollider() = default;
    explicit BoxCollider(const Config& config);

    Vector3 Center() const { return mCenter; }
    void SetCenter(Vector3 center);
    // Negative components count by their size.
    Vector3 Size() const { return mSize; }
    void SetSize(Vector3 size);

    OrientedBox WorldBox() const;
    // The point of the box's world axis-aligned bounds closest to `to`: the
    // exact answer for a box whose object is not rotated.
    Vector3 ClosestPointOnBounds(Vector3 to) const;
    // The point of the oriented box closest to `to`: `to` is taken into the
    // object's local space (position, rotation and scale undone), clamped to
    // the box and taken back. `to` itself when it is inside.
    Vector3 ClosestPointOnOrientedBox(Vector3 to) const;

    WorldGeometry ComputeWorldGeometry() const override;

private:
    Vector3 mCenter{0.0f, 0.0f, 0.0f};
    Vector3 mSize{1.0f, 1.0f, 1.0f};
};

}  // namespace engine
