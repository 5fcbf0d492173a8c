#pragma once

// Plain callbacks for the UI events of one object, for code that reacts to
// another object's touches (a joystick listening to its touch area). Each
// callback is a single slot: assigning replaces what was there. Callbacks
// get the listener's object.

#include <glm/vec2.hpp>

#include <functional>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_event_receiver.h"

namespace engine {

class UIEventListener : public Behaviour, public UIEventReceiver {
public:
    using BoolDelegate = std::function<void(Ref<GameObject>, bool)>;
    using VectorDelegate = std::function<void(Ref<GameObject>, glm::vec2)>;
    using VoidDelegate = std::function<void(Ref<GameObject>)>;

    UIEventListener() = default;
    ~UIEventListener() override;

    BoolDelegate onPress;
    VectorDelegate onDrag;
    VoidDelegate onClick;
    BoolDelegate onSelect;

    // The listener on `go`, added when there is none.
    static Ref<UIEventListener> Get(GameObject& go);

    void OnUIPress(bool pressed) override;
    void OnUIDrag(glm::vec2 delta) override;
    void OnUIClick() override;
    void OnUISelect(bool selected) override;
};

}  // namespace engine
