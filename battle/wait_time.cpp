// The wait before the revive panel opens. A file of its own: the fuzz
// build leaves coroutine bodies uninstrumented (clang 14 cannot place the
// coverage counters of a split coroutine).

#include "battle/tank_actor.h"
#include "world/i_battle_hud.h"

namespace battle {

engine::Routine TankActor::WaitTime(float waitTime, int iReLiveTime) {
    co_yield engine::WaitForSeconds{waitTime};
    if (world::IBattleHud* hud = world::BattleHud::Current()) hud->OpenRePlay(iReLiveTime);
}

}  // namespace battle
