/*
 * Looks the local tank up in the registry on each call, caching nothing.
 */
#include "world/i_tank_actor.h"

#include "world/tank_actor_manager.h"

namespace world {

engine::Ref<engine::Camera> BattleViewCamera() {
    engine::Ref<ITankActor> local = TankActorManager::GetLocalPlayer();
    if (!local) return {};
    return local->ViewCamera();
}

}  // namespace world
