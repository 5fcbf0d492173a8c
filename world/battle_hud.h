#pragma once

// Where the current battle HUD is registered: the battle world calls the HUD
// through this registry and never names the HUD's own class.

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace world {

class IBattleHud;

// Where the current HUD is registered.
class BattleHud {
public:
    // The registered HUD, or null when none is registered or its component
    // has been destroyed.
    static IBattleHud* Current();

    // `owner` is the HUD's own component; the registration ends by itself
    // when it is destroyed. A later registration replaces an earlier one.
    static void Register(const engine::Ref<engine::Component>& owner, IBattleHud* hud);
    // Ends the registration if `hud` is the one registered.
    static void Unregister(const IBattleHud* hud);
    // Drops any registration. For test fixtures.
    static void Reset();
};

}  // namespace world
