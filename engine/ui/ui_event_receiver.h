#pragma once

// What the UI camera tells the components of the object under a finger or
// the mouse. A component takes part by deriving from this as well as from
// its engine base; the UI camera calls every enabled one on the object, in
// component order.

#include <glm/vec2.hpp>

namespace engine {

class UIEventReceiver {
public:
    virtual ~UIEventReceiver() = default;

    // True when the finger went down on the object, false when it lifted
    // (wherever it was by then).
    virtual void OnUIPress(bool pressed) { (void)pressed; }
    // The pressed finger moved; delta in screen pixels since the last drag.
    virtual void OnUIDrag(glm::vec2 delta) { (void)delta; }
    // Pressed and released on the same object without moving far.
    virtual void OnUIClick() {}
    // Focus gained (true) or lost (false) by a press on the object or
    // elsewhere.
    virtual void OnUISelect(bool selected) { (void)selected; }
};

}  // namespace engine
