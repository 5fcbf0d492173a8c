/*
 * Turns presses and drags from a UI listener into the layout of a floating stick and its move and
 * end events. Start finds the nodes and installs two callbacks, which both lead to Action, the
 * dispatcher on joystickState. A press passes through TouchDown to Ready, enough travel from the
 * landing point turns Ready into Drag, and a release passes through TouchUp back to ldle. While
 * held, the steps read the finger afresh through FingerIn and then move the touch box onto the
 * knob.
 */
#include "movement/joystick.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/math/vector.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_camera.h"

namespace movement {

namespace {
constexpr std::string_view kTag = "joystick";
}

void Joystick::Start() {
    const engine::Transform& self = GetTransform();
    joystick = self.Find(kJoystickPath);
    background = self.Find(kBackgroundPath);
    stick = self.Find(kStickPath);
    direction = self.Find(kDirectionPath);
    if (!triggereBox) triggereBox = GetComponentInChildren<engine::UIBoxCollider>();
    mListener = GetComponentInChildren<engine::UIEventListener>();
    // InitState and the drag steps dereference these without checking, so the callbacks and mWired
    // are set only once the whole set is found.
    if (!joystick || !background || !stick || !direction || !triggereBox || !mListener) {
        engine::Log::Warning(kTag, "joystick {} lacks a child it needs; it stays inert", Name());
        return;
    }
    mWired = true;
    mListener->onDrag = [this](engine::Ref<engine::GameObject> go, glm::vec2 delta) { onDrag(go, delta); };
    mListener->onPress = [this](engine::Ref<engine::GameObject> go, bool pressed) { onPress(go, pressed); };
    InitState();
}

void Joystick::Update() {
    if (!mWired || joystickState != JoystickState::ldle) return;
    engine::UICamera::AdoptOrphanPointers(engine::Ref<engine::GameObject>(&triggereBox->GetGameObject()));
}

void Joystick::OnDestroy() {
    // The listener may sit on another object that outlives this one.
    if (mListener) {
        // Both callbacks capture this, so they must be gone before this object is.
        mListener->onDrag = nullptr;
        mListener->onPress = nullptr;
    }
    mWired = false;
}

void Joystick::SetRestingArea(glm::vec2 size) {
    if (size == triggeredRange) return;
    // The ring keeps the margin it has at the far side in the wide area.
    const glm::vec2 margin = triggeredRange - showRangeMax;
    triggeredRange = size;
    // With the defaults the margin is (150, 200), so a 250 x 400 area gives (100, 200), which the
    // lower bound lifts to (145, 200). Without that bound the ring could land below showRangeMin.
    showRangeMax = glm::max(showRangeMin, size - margin);
    if (mWired && joystickState == JoystickState::ldle) InitState();
}

void Joystick::SwitchJoyStickState(JoystickState state) {
    joystickState = state;
    Action();
}

void Joystick::onPress(engine::Ref<engine::GameObject>, bool varPress) {
    SwitchJoyStickState(varPress ? JoystickState::TouchDown : JoystickState::TouchUp);
}

// The delta is ignored: the step reads the touch position itself, so a skipped drag event leaves
// no accumulated error.
void Joystick::onDrag(engine::Ref<engine::GameObject>, glm::vec2) { Action(); }

void Joystick::Action() {
    if (!mWired) return;
    switch (joystickState) {
        case JoystickState::TouchUp:
            // The layout and the state are back at rest before the event goes out, so its handlers
            // see an idle stick.
            InitState();
            joystickState = JoystickState::ldle;
            onJoystickEnd.Raise();
            break;
        case JoystickState::TouchDown:
            TouchState();
            joystickState = JoystickState::Ready;
            ReadyState();
            break;
        case JoystickState::Ready: ReadyState(); break;
        case JoystickState::Drag: DragState(); break;
        case JoystickState::ldle: break;
    }
}

void Joystick::InitState() {
    joystick->SetLocalPosition(joystickInitPosition);
    stick->SetLocalPosition(glm::vec3{0.0f});
    direction->GetGameObject().SetActive(false);
    // The resting area's lower-left corner sits at the stick's origin.
    triggereBox->GetTransform().SetLocalPosition(glm::vec3{0.0f});
    triggereBox->SetSize({triggeredRange.x, triggeredRange.y, 1.0f});
    triggereBox->SetCenter({triggeredRange.x * 0.5f, triggeredRange.y * 0.5f, 0.0f});
}

void Joystick::TouchState() {
    const std::optional<glm::vec3> f = FingerIn(GetTransform());
    if (!f) return;
    // The landing point is kept unclamped: by default a finger at (400, 100) puts the base at
    // (350, 145), yet travel still counts from (400, 100).
    touchPosition = *f;
    joystick->SetLocalPosition({std::min(showRangeMax.x, std::max(f->x, showRangeMin.x)),
                                std::min(showRangeMax.y, std::max(f->y, showRangeMin.y)), f->z});
    FollowStick();
}

void Joystick::ReadyState() {
    const std::optional<glm::vec3> f = FingerIn(GetTransform());
    if (!f) return;
    if (glm::distance(*f, touchPosition) > switchMoveMin) {
        joystickState = JoystickState::Drag;
        Action();
    }
    FollowStick();
}

void Joystick::DragState() {
    const std::optional<glm::vec3> q = FingerIn(*joystick);
    if (!q) return;
    const glm::vec3 b = background->LocalPosition();
    // Finger, ring and knob are all taken in the base's local space. With a reach of 73, an offset
    // of (100, 0) is scaled by 0.73 and the knob stops at (73, 0) from the centre.
    const glm::vec3 offset = *q - b;
    const float d = glm::length(offset);
    // Beyond its reach the knob stays on the ring's rim, toward the finger.
    stick->SetLocalPosition(d > stickMoveMax ? b + offset * (stickMoveMax / d) : *q);
    // Within this radius no move is raised and joystickDirection keeps its last value.
    if (d > showDirection) {
        direction->GetGameObject().SetActive(true);
        const float degrees = static_cast<float>(std::atan2(q->y - b.y, q->x - b.x) * 180.0 / 3.141592653589793);
        direction->SetEulerAngles({0.0f, 0.0f, degrees});
        joystickDirection = {offset.x, offset.y, 0.0f};
        onJoystickMove.Raise(engine::Normalized(glm::vec2{offset.x, offset.y}));
    } else {
        direction->GetGameObject().SetActive(false);
    }
    FollowStick();
}

void Joystick::FollowStick() {
    // Set in world space because the touch box need not share a parent with the knob.
    triggereBox->GetTransform().SetPosition(stick->Position());
    triggereBox->SetSize({kTouchFollowSize, kTouchFollowSize, 1.0f});
    triggereBox->SetCenter(glm::vec3{0.0f});
}

std::optional<glm::vec3> Joystick::FingerIn(const engine::Transform& node) const {
    engine::Ref<engine::Camera> camera = engine::UICamera::CurrentCamera();
    if (!camera) return std::nullopt;
    const glm::vec2 screen = engine::UICamera::CurrentTouch().pos;
    return node.InverseTransformPoint(camera->ScreenToWorldPoint({screen.x, screen.y, 0.0f}));
}

}  // namespace movement
