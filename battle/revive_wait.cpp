#include "battle/revive_wait.h"

#include "world/battle_hud.h"
#include "world/i_battle_hud.h"

// NOTE: the fuzz build leaves this file uninstrumented (clang 14 cannot
// place the coverage counters of a split coroutine); keep other code out.

namespace battle {

engine::Routine ReviveWait(float waitTime, int iReLiveTime) {
    co_yield engine::WaitForSeconds{waitTime};
    if (world::IBattleHud* hud = world::BattleHud::Current()) hud->OpenRePlay(iReLiveTime);
}

}  // namespace battle
