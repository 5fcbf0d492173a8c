#pragma once

// Something drawn in the world: a box in its object's local space (the
// stand-in for a mesh) with a colour. Its world bounds are what gameplay
// code reads; the frontend draws enabled renderers of active objects.

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/math/geometry.h"
#include "engine/render/color.h"

namespace engine {

class Renderer : public Component {
public:
    Renderer() = default;
    ~Renderer() override;

    // The drawn box in local space: centre and full size.
    glm::vec3 LocalCenter() const { return mLocalCenter; }
    glm::vec3 LocalSize() const { return mLocalSize; }
    void SetLocalBox(const glm::vec3& center, const glm::vec3& size);

    // The axis-aligned world box around the local box, as placed by the
    // object's transform (rotation and scale included).
    Bounds WorldBounds() const;

    // Whether it is drawn at all.
    bool Enabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    // Enabled, on an active object, and with its world bounds at least
    // partly in view of some enabled camera.
    bool IsVisible() const;

    Color GetColor() const { return mColor; }
    void SetColor(const Color& color) { mColor = color; }

    // Drawn again as an outline over whatever stands in front of it, so it
    // stays in sight behind walls (the player's own tank).
    bool ShowsThroughOccluders() const { return mShowThrough; }
    void SetShowThroughOccluders(bool show) { mShowThrough = show; }

private:
    glm::vec3 mLocalCenter{0.0f};
    glm::vec3 mLocalSize{1.0f};
    bool mEnabled = true;
    bool mShowThrough = false;
    Color mColor;
};

}  // namespace engine
