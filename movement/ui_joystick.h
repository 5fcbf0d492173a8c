#pragma once

// A self-contained on-screen joystick widget: a round frame fixed in place
// whose thumb follows the finger, turning the finger's offset from the
// centre into an axis value (within [-1, 1] on each axis while the thumb
// is kept inside the circle). Press, hold and release are announced
// through events shared by every instance; each carries the joystick that
// raised it. Any number of callers may lock it, each with its own key; it
// unlocks when the last key is given back. While locked, presses, drags
// and releases are ignored: a finger that was down stays "holding", so
// hold events resume once the lock is lifted, until the next release.
//
// The battle screen does not use it; a scene that wants it places it (see
// BuildUIJoystick). The widget's object needs a UI box collider for the UI
// camera to press it.

#include <glm/vec2.hpp>

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_event_receiver.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_widget.h"

namespace movement {

class UIJoystick : public engine::Behaviour, public engine::UIEventReceiver {
public:
    static constexpr const char* kTag = "UIJoystick";

    // Class-wide.
    static inline engine::Event<UIJoystick&> On_JoystickMoveStart;  // press and every drag
    static inline engine::Event<UIJoystick&> On_JoystickHolding;    // every frame while held
    static inline engine::Event<UIJoystick&> On_JoystickMoveEnd;    // release
    // Drops every subscriber of the three events. For test fixtures.
    static void ResetEvents();

    // Scene data.
    std::string joystickName = "TouchJoystick";
    bool isLimitInCircle = true;
    int radius = 100;  // UI units
    float minAlpha = 0.3f;
    engine::Ref<engine::UISprite> bg;
    engine::Ref<engine::UISprite> thumb;

    const std::string& JoystickName() const { return joystickName; }
    bool IsLimitInCircle() const { return isLimitInCircle; }
    int Radius() const { return radius; }
    float MinAlpha() const { return minAlpha; }
    glm::vec2 JoystickAxis() const { return joystickAxis; }
    glm::vec2 LastJoystickAxis() const { return lastJoystickAxis; }
    bool IsForBid() const { return isForBid; }
    bool IsHolding() const { return isHolding; }
    // The joystick's frame: the widget on its own object.
    engine::Ref<engine::UIWidget> Root() const { return root; }
    const std::vector<std::string>& Keys() const { return keys; }

    // Locks and returns a new key: a random UUID, 8-4-4-4-12 lower-case hex.
    std::string ForbidJosystick();
    // Gives a key back; unlocks when no key is left. An unknown key
    // changes nothing.
    void ActivizeJosystick(const std::string& key);

    // The axis' direction measured from straight up toward the right:
    // atan2(x, y), in radians or degrees.
    float Axis2Angle(bool inDegree) const { return Axis2Angle(joystickAxis, inDegree); }
    static float Axis2Angle(glm::vec2 axis, bool inDegree);

    // Sizes the frame to 2 r and the thumb to 40% of it.
    void SetSize(int r);

    void OnUIPress(bool pressed) override;
    void OnUIDrag(glm::vec2 delta) override;

protected:
    // The scene sets the fields after adding the component, so creation
    // happens at start, before the UI camera's first touches.
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void CalculateJoystickAxis();

    glm::vec2 joystickAxis{0.0f};
    glm::vec2 lastJoystickAxis{0.0f};
    bool isForBid = false;
    bool isHolding = false;
    engine::Ref<engine::UIWidget> root;
    std::vector<std::string> keys;
};

}  // namespace movement
