#pragma once

// A remote tank's name tag as the battle world drives it: the HUD makes the
// tag (world::IBattleHud::CreateHeadName) and the tank actor shows the
// tank's health under the name. The tag lives in the hud module and
// derives from this; the actor finds it with GetComponent<IHeadName>().

#include "engine/core/behaviour.h"

namespace world {

class IHeadName : public engine::Behaviour {
public:
    // The health bar under the name.
    virtual void SetHp(int hp, int maxHp) = 0;

protected:
    IHeadName() = default;
};

}  // namespace world
