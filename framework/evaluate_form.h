#pragma once

// The feedback form as the screens that open it see it (the login screen
// and the result panel). It sits below both, so the login screen needs
// nothing of the battle HUD to hold one.

#include "engine/core/behaviour.h"

namespace framework {

class EvaluateForm : public engine::Behaviour {
public:
    // Opens the form in its initial state.
    virtual void OpenEvaluate() = 0;
};

}  // namespace framework
