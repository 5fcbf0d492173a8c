#pragma once

// A keyboard shortcut for a button: when its key goes down, the button on
// the same object is clicked, as a press and release on it would. Of all
// the shortcuts for the same key on active objects, only the one whose
// button shows on top (the highest widget depth on or below its object)
// takes the key, so Return on a message box closes the box and does not
// also press the screen behind it. A button covered where it would be
// clicked (by a panel with no shortcut for the key) takes no key either.

#include "engine/core/behaviour.h"
#include "engine/input/key_code.h"

namespace engine {

class UIKeyButton : public Behaviour {
public:
    KeyCode mKey = KeyCode::Return;

    // The highest widget depth on or below this object; shortcuts compare it.
    int TopDepth() const;

protected:
    void Update() override;
};

}  // namespace engine
