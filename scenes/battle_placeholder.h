#pragma once

// Stands in for the battle HUD until the battle scenes exist: it does what
// the HUD and the battle-scene creator do for the login flow (opens the
// re-login panel when the heartbeat gives up; takes over the join reply and
// the message cache, as the creator does when it makes the players).

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace scenes {

class BattlePlaceholder : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> mReLoginPanel;

    void OpenReLogin();

protected:
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override { mReLoginPanel.Reset(); }
};

}  // namespace scenes
