#pragma once

// The feedback form as the panels that open it see it. The form itself
// comes later; until a scene sets one, the buttons that would open it do
// nothing.

#include "engine/core/behaviour.h"

namespace hud {

class EvaluateForm : public engine::Behaviour {
public:
    // Opens the form in its initial state.
    virtual void OpenEvaluate() = 0;
};

}  // namespace hud
