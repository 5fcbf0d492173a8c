/*
 * Computes the touch box of a UI object and tests rays against it in the object's local space.
 * Constructors and destructors keep a shared list of the living colliders, which Registered()
 * sorts when it is next asked for. Center() and Size() derive the box from the widget until a
 * setter fixes it; the hit test and WorldCenter() read the box through them, so both modes share
 * one path.
 */
#include "engine/ui/ui_box_collider.h"

#include <glm/common.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_widget.h"

namespace engine {

namespace {

struct Registry {
    std::vector<UIBoxCollider*> colliders;
    bool sorted = true;
};

Registry& R() {
    static Registry registry;
    return registry;
}

}  // namespace

UIBoxCollider::UIBoxCollider() {
    R().colliders.push_back(this);
    R().sorted = false;
}

// Removing an entry leaves the others in order, so the sorted flag stays as it is.
UIBoxCollider::~UIBoxCollider() { std::erase(R().colliders, this); }

const std::vector<UIBoxCollider*>& UIBoxCollider::Registered() {
    Registry& r = R();
    if (!r.sorted) {
        // Ids grow with creation, and a component is made as it is added.
        std::sort(r.colliders.begin(), r.colliders.end(), [](const UIBoxCollider* a, const UIBoxCollider* b) {
            const auto ao = a->GetGameObject().InstanceId(), bo = b->GetGameObject().InstanceId();
            return ao != bo ? ao < bo : a->InstanceId() < b->InstanceId();
        });
        r.sorted = true;
    }
    return r.colliders;
}

glm::vec3 UIBoxCollider::Center() const { return mFollowWidget ? glm::vec3(0.0f) : mCenter; }

void UIBoxCollider::SetCenter(const glm::vec3& center) {
    // Taken while the box still follows, so the widget's present size is frozen; with the flag
    // cleared first, Size() would return the old mSize.
    if (mFollowWidget) mSize = Size();
    mFollowWidget = false;
    mCenter = center;
}

glm::vec3 UIBoxCollider::Size() const {
    if (!mFollowWidget) return mSize;
    if (Ref<UIWidget> w = GetComponent<UIWidget>()) return {w->LocalSize(), 0.0f};
    return glm::vec3(0.0f);
}

void UIBoxCollider::SetSize(const glm::vec3& size) {
    if (mFollowWidget) mCenter = Center();
    mFollowWidget = false;
    // A negative extent would give HitByRay a negative half size, which no distance can be within.
    mSize = glm::abs(size);
}

void UIBoxCollider::FollowWidget() {
    mFollowWidget = true;
    mCenter = glm::vec3(0.0f);
}

glm::vec3 UIBoxCollider::WorldCenter() const { return GetTransform().TransformPoint(Center()); }

bool UIBoxCollider::HitByRay(const glm::vec3& origin, const glm::vec3& direction) const {
    const glm::mat4 toLocal = GetTransform().WorldToLocalMatrix();
    const glm::vec3 o = glm::vec3(toLocal * glm::vec4(origin, 1.0f));
    // The w of 0 keeps translation out of the direction. Its length does not matter, since the
    // division by d.z cancels it: from o.z = -10 with d.z = 2 to a plane at 0, the factor is 5.
    const glm::vec3 d = glm::vec3(toLocal * glm::vec4(direction, 0.0f));
    const glm::vec3 c = Center();
    const glm::vec3 half = Size() * 0.5f;
    glm::vec3 p = o;
    // A ray along the box's plane has no meeting point; it is tested where
    // it starts, which is what a flat box seen edge-on shows anyway.
    if (std::fabs(d.z) > 1e-9f) p = o + d * ((c.z - o.z) / d.z);
    return std::fabs(p.x - c.x) <= half.x && std::fabs(p.y - c.y) <= half.y;
}

int UIBoxCollider::RaycastDepth() const {
    if (Ref<UIWidget> w = GetComponent<UIWidget>()) return w->Depth();
    int depth = INT_MAX;
    for (const Ref<UIWidget>& w : GetGameObject().GetComponentsInChildren<UIWidget>()) {
        depth = std::min(depth, w->Depth());
    }
    // INT_MAX still standing means that no widget was found.
    return depth == INT_MAX ? 0 : depth;
}

}  // namespace engine
