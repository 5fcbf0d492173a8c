#pragma once

// The re-login panel of the battle screen, shown when the heartbeat is
// lost; its button takes the player back to the login screen.

#include "engine/core/behaviour.h"

namespace login {

class UIReLogin : public engine::Behaviour {
public:
    void OnReLoginEvent();
};

}  // namespace login
