#pragma once

// A bullet as the registry keeps it. The bullet itself lives in the battle
// module and derives from this; collision leaves out objects that carry one.

#include "engine/core/behaviour.h"

namespace world {

class IBullet : public engine::Behaviour {
public:
    // The server's bullet handle.
    virtual int GetHandle() const = 0;

protected:
    IBullet() = default;
};

}  // namespace world
