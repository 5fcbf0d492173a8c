/*
 * Turns touches into an axis value and announces them to subscribers. Start finds the frame widget
 * and sizes it; after that, OnUIPress and OnUIDrag recompute the axis through
 * CalculateJoystickAxis before raising their event, so a subscriber reads the current value from
 * the joystick it is handed. Update repeats the hold event from isHolding alone, without
 * recomputing the axis. The lock flag isForBid follows the list of keys.
 */
#include "movement/ui_joystick.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_camera.h"

namespace movement {

void UIJoystick::ResetEvents() {
    On_JoystickMoveStart.Clear();
    On_JoystickHolding.Clear();
    On_JoystickMoveEnd.Clear();
}

std::string UIJoystick::ForbidJosystick() {
    static boost::uuids::random_generator generator;
    std::string key = boost::uuids::to_string(generator());
    keys.push_back(key);
    isForBid = true;
    return key;
}

void UIJoystick::ActivizeJosystick(const std::string& key) {
    if (auto it = std::find(keys.begin(), keys.end(), key); it != keys.end()) keys.erase(it);
    // Derived from the keys that remain: with two handed out, returning one leaves the joystick
    // locked.
    isForBid = !keys.empty();
}

float UIJoystick::Axis2Angle(glm::vec2 axis, bool inDegree) {
    // x comes first, so up (0, 1) gives 0, right (1, 0) gives 90 degrees and left (-1, 0) gives
    // -90.
    const float angle = std::atan2(axis.x, axis.y);
    return inDegree ? angle * 57.29578f : angle;
}

void UIJoystick::SetSize(int r) {
    // root is unset until Start, so an earlier call has no effect.
    if (!root) return;
    root->SetDimensions(2 * r, 2 * r);
    if (thumb) {
        thumb->SetDimensions(static_cast<int>(static_cast<float>(root->Width()) * 0.4f),
                             static_cast<int>(static_cast<float>(root->Height()) * 0.4f));
    }
}

void UIJoystick::Start() {
    GetGameObject().SetName(joystickName);
    root = GetComponent<engine::UIWidget>();
    if (bg) bg->GetTransform().SetLocalPosition(glm::vec3(0.0f));
    if (thumb) thumb->GetTransform().SetLocalPosition(glm::vec3(0.0f));
    // Needs root, so it follows the GetComponent call above.
    SetSize(radius);
    if (root) root->SetAlpha(minAlpha);
}

void UIJoystick::Update() {
    if (isForBid || !isHolding) return;
    // Every frame of a hold: debug, or it would drown the log.
    engine::Log::Debug(kTag, "111111");
    On_JoystickHolding.Raise(*this);
}

void UIJoystick::OnUIPress(bool pressed) {
    if (isForBid) {
        engine::Log::Info(kTag, "joystick is forbid!");
        return;
    }
    engine::Log::Info(kTag, "OnPress:{}", pressed ? "True" : "False");
    if (pressed) {
        if (root) root->SetAlpha(1.0f);
        CalculateJoystickAxis();
        On_JoystickMoveStart.Raise(*this);
        isHolding = true;
    } else {
        CalculateJoystickAxis();
        // Raised before the thumb is recentred and while isHolding is still true, so subscribers
        // see the state at the moment of release.
        On_JoystickMoveEnd.Raise(*this);
        if (thumb) thumb->GetTransform().SetLocalPosition(glm::vec3(0.0f));
        isHolding = false;
    }
}

void UIJoystick::OnUIDrag(glm::vec2) {
    if (isForBid) return;
    CalculateJoystickAxis();
    On_JoystickMoveStart.Raise(*this);
}

void UIJoystick::CalculateJoystickAxis() {
    const engine::Ref<engine::Camera> camera = engine::UICamera::CurrentCamera();
    // Without a camera the thumb and both axis values stay as they were, yet the caller still
    // raises its event.
    if (!camera) return;
    const glm::vec2 screen = engine::UICamera::CurrentTouch().pos;
    const glm::vec3 world = camera->ScreenToWorldPoint({screen.x, screen.y, 0.0f});
    // The finger in the space the widget's own position is measured in (its
    // parent's), so the offset is right wherever the parent sits.
    const engine::Transform* parent = GetTransform().Parent();
    const glm::vec3 p = parent ? parent->InverseTransformPoint(world) : world;
    glm::vec2 v = glm::vec2(p) - glm::vec2(GetTransform().LocalPosition());
    const float r = static_cast<float>(radius);
    // With radius 100, an offset of (300, 400) has length 500 and is cut to (60, 80), giving the
    // axis (0.6, 0.8). A zero offset never reaches normalize, which would divide by its length.
    if (isLimitInCircle && glm::length(v) > r) v = glm::normalize(v) * r;
    if (thumb) thumb->GetTransform().SetLocalPosition({v.x, v.y, 0.0f});
    // This is the value from the previous press, drag or release, not from the previous frame.
    lastJoystickAxis = joystickAxis;
    joystickAxis = v / r;
}

void UIJoystick::OnDestroy() {
    root.Reset();
    bg.Reset();
    thumb.Reset();
}

}  // namespace movement
