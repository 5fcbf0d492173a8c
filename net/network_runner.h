#pragma once

#include "engine/core/behaviour.h"

namespace net {

// Pumps the connection every frame from a scene that wants it pumped even
// when no login controller runs. It survives scene loads; a second pump in
// a frame finds nothing more to do.
class NetworkRunner : public engine::Behaviour {
protected:
    void Awake() override;
    void Update() override;
};

}  // namespace net
