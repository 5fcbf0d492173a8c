// The wait before the revive panel opens. A file of its own: the fuzz
// build leaves coroutine bodies uninstrumented (clang 14 cannot place the
// coverage counters of a split coroutine).

#include "battle/i_battle_hud.h"
#include "battle/tank_actor.h"

namespace battle {

engine::Routine TankActor::WaitTime(float waitTime, int iReLiveTime) {
    co_yield engine::WaitForSeconds{waitTime};
    if (IBattleHud* hud = BattleHud::Current()) hud->OpenRePlay(iReLiveTime);
}

}  // namespace battle
