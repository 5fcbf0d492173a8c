#pragma once

// The wait before the revive panel opens: after `waitTime` seconds of game
// time the HUD, if there is one by then, opens its revive countdown at
// `iReLiveTime` seconds. A routine of its own, owned by no tank: the dead
// tank's object is inactive and could not host it.

#include "engine/core/routine.h"

namespace battle {

engine::Routine ReviveWait(float waitTime, int iReLiveTime);

}  // namespace battle
