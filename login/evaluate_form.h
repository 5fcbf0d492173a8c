#pragma once

// The feedback form as the screens of this module see it. The form itself
// (UIEvaluate) belongs to the HUD module and derives from this, so the
// login screen can open it without depending on the HUD.

#include "engine/core/behaviour.h"

namespace login {

class EvaluateForm : public engine::Behaviour {
public:
    // Opens the form in its initial state.
    virtual void OpenEvaluate() = 0;
};

}  // namespace login
