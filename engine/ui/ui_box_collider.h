#pragma once

// The touchable area of a UI object: a box in the object's local space
// (centre and full size; only x and y matter for touches). Until a size is
// set, the box follows the widget on the same object (centred, widget
// sized); an object with neither has no area.
//
// This is the UI's own collider: physics queries never see it, and it
// never sees them.

#include <glm/vec3.hpp>

#include <vector>

#include "engine/core/component.h"

namespace engine {

class UIBoxCollider : public Component {
public:
    UIBoxCollider();
    ~UIBoxCollider() override;

    // Every collider that exists, destroyed ones included until they are
    // released, in the creation order of their objects and then their own:
    // the order a scan of the loaded objects finds them in, without the
    // scan (touches look for them on every press).
    static const std::vector<UIBoxCollider*>& Registered();

    bool Enabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }

    glm::vec3 Center() const;
    void SetCenter(const glm::vec3& center);
    glm::vec3 Size() const;
    // Fixes the size; the box stops following the widget.
    void SetSize(const glm::vec3& size);
    // Back to following the widget.
    void FollowWidget();

    // The box's centre in world space.
    glm::vec3 WorldCenter() const;

    // Where the ray (world space) meets the box's plane (local z = centre
    // z), if it meets it inside the box; boundaries count as inside.
    bool HitByRay(const glm::vec3& origin, const glm::vec3& direction) const;

    // The depth touches compare: the widget's on the same object, else the
    // lowest among the widgets below it, else 0.
    int RaycastDepth() const;

private:
    bool mEnabled = true;
    bool mFollowWidget = true;
    glm::vec3 mCenter{0.0f};
    glm::vec3 mSize{0.0f};
};

}  // namespace engine
