#include "movement/movement_trace.h"

#include "battle/tank_actor.h"
#include "battle/tank_actor_manager.h"
#include "movement/custom_character_controller.h"

namespace movement {

void AddLocalTankTrace(nlohmann::ordered_json& tanks) {
    if (!tanks.is_array()) return;
    for (nlohmann::ordered_json& t : tanks) {
        if (!t.is_object() || t.value("local", false) != true || !t.contains("handle")) continue;
        const engine::Ref<battle::TankActor> tank = battle::TankActorManager::GetPlayer(t["handle"].get<int>());
        if (!tank) continue;
        const engine::Ref<CustomCharacterController> ctl = tank->GetComponent<CustomCharacterController>();
        if (!ctl) continue;
        t["move_queue"] = ctl->Predictor().Moves().WaitingCount();
        t["timestamp"] = ctl->Predictor().TimeStamp();
    }
}

}  // namespace movement
