#pragma once

// The scene setting that picks the server this build talks to: 0 the
// intranet router server, 1 the public one, anything else none.

#include <cstdint>

#include "engine/core/behaviour.h"

namespace login {

class UILoginSetting : public engine::Behaviour {
public:
    int32_t mUrlIndex = 0;
};

}  // namespace login
