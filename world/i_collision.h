#pragma once

// Something in the arena that other code can measure and point at.

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/geometry.h"

namespace world {

class ICollision {
public:
    virtual ~ICollision() = default;
    // World-space axis-aligned bounds.
    virtual engine::Bounds GetBounds() const = 0;
    virtual engine::Ref<engine::GameObject> GetSceneObject() const = 0;
};

}  // namespace world
