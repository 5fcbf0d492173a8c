/*
 * Turns a side of the UI screen plus an offset into the object's local position and scale. Start
 * places it once, then LateUpdate compares the root's virtual size with the one last applied and
 * calls Apply on a difference.
 */
#include "framework/vk_ui_anchor.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/screen.h"

namespace framework {

// The origin is the centre and y points up: for 640 x 1136, TopRight gives (320, 568).
glm::vec2 VkUIAnchor::PointOf(Side side, glm::vec2 size) {
    const glm::vec2 h = size * 0.5f;
    switch (side) {
        case Side::Center: return {0.0f, 0.0f};
        case Side::Top: return {0.0f, h.y};
        case Side::Bottom: return {0.0f, -h.y};
        case Side::Left: return {-h.x, 0.0f};
        case Side::Right: return {h.x, 0.0f};
        case Side::TopLeft: return {-h.x, h.y};
        case Side::TopRight: return {h.x, h.y};
        case Side::BottomLeft: return {-h.x, -h.y};
        case Side::BottomRight: return {h.x, -h.y};
    }
    return {0.0f, 0.0f};
}

const VkUIAnchor::Placement& VkUIAnchor::Current() const {
    // A square screen, aspect exactly 1, counts as landscape.
    return mPortrait && engine::Screen::Aspect() < 1.0f ? *mPortrait : mLandscape;
}

void VkUIAnchor::Apply() {
    if (!mRoot) mRoot = GetComponentInParent<engine::UIRoot>();
    if (!mRoot) return;
    const glm::vec2 size = mRoot->VirtualSize();
    mAppliedFor = size;
    const Placement& p = Current();
    const glm::vec2 at = PointOf(p.side, size) + p.offset;
    engine::Transform& t = GetTransform();
    t.SetLocalPosition({at.x, at.y, t.LocalPosition().z});
    t.SetLocalScale({p.scale, p.scale, 1.0f});
}

void VkUIAnchor::Start() { Apply(); }

void VkUIAnchor::LateUpdate() {
    if (!mRoot) mRoot = GetComponentInParent<engine::UIRoot>();
    // Only a size change is noticed: after editing a placement at run time, call Apply directly.
    if (mRoot && mRoot->VirtualSize() != mAppliedFor) Apply();
}

}  // namespace framework
