#pragma once

// The floating touch stick of the battle screen.
//
// Where the finger lands the stick's base jumps under it (kept inside the
// display range); once the finger has moved far enough from its landing
// point the knob follows it within a fixed radius, the arrow shows the
// direction and every further drag reports the normalised direction. Letting
// go puts the stick back to rest and reports the end.
//
// The touch area is a UI box collider among the children: wide while the
// stick rests, a small box riding on the knob while a finger is down, so the
// drag keeps going to this stick. All distances are in UI units.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <optional>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_box_collider.h"
#include "engine/ui/ui_event_listener.h"
#include "world/stick_events.h"

namespace movement {

enum class JoystickState : int {
    ldle = 0,
    TouchUp = 1,
    TouchDown = 2,
    Ready = 3,
    Drag = 4,
};

// Raises onJoystickMove on every drag far enough from the centre and
// onJoystickEnd when the finger is lifted (see world::StickEvents).
class Joystick : public world::StickEvents {
public:
    static constexpr const char* kJoystickPath = "joystick";
    static constexpr const char* kBackgroundPath = "joystick/background";
    static constexpr const char* kStickPath = "joystick/stick";
    static constexpr const char* kDirectionPath = "joystick/direction";
    // The touch area's size while a finger is down.
    static constexpr float kTouchFollowSize = 100.0f;

    // Scene data; the defaults are the stick's usual layout.
    engine::Ref<engine::UIBoxCollider> triggereBox;
    glm::vec3 joystickInitPosition{165.0f, 165.0f, 0.0f};
    glm::vec2 triggeredRange{500.0f, 400.0f};
    glm::vec2 showRangeMin{145.0f, 145.0f};
    glm::vec2 showRangeMax{350.0f, 200.0f};
    float switchMoveMin = 20.0f;
    float stickMoveMax = 73.0f;
    float showDirection = 20.0f;

    JoystickState joystickState = JoystickState::ldle;
    glm::vec3 touchPosition{0.0f};

    // The last reported offset of the finger from the ring's centre (z = 0).
    glm::vec3 JoystickDirection() const { return joystickDirection; }
    // False when a child it needs is missing: such a stick never reacts.
    bool IsWired() const { return mWired; }

    // A resting touch area of another size (a portrait screen's half): the
    // ring's landing range shrinks with it. A stick held now keeps its
    // finger and rests in the new area once let go.
    void SetRestingArea(glm::vec2 size);

    void SwitchJoyStickState(JoystickState state);
    void onPress(engine::Ref<engine::GameObject> go, bool varPress);
    void onDrag(engine::Ref<engine::GameObject> go, glm::vec2 delta);

    engine::Ref<engine::Transform> joystick;
    engine::Ref<engine::Transform> background;
    engine::Ref<engine::Transform> stick;
    engine::Ref<engine::Transform> direction;

protected:
    void Start() override;
    // A finger that was held on the stick this one replaces (the battle
    // screen rebuilt under it) keeps driving through this one.
    void Update() override;
    void OnDestroy() override;

private:
    void Action();
    void InitState();
    void TouchState();
    void ReadyState();
    void DragState();
    // The touch area rides on the knob while a finger is down.
    void FollowStick();
    // The current finger in the local space of `node`; empty without a UI camera.
    std::optional<glm::vec3> FingerIn(const engine::Transform& node) const;

    glm::vec3 joystickDirection{0.0f};
    engine::Ref<engine::UIEventListener> mListener;
    bool mWired = false;
};

}  // namespace movement
