/*
 * Adds movement figures to the trace entries of tanks, in place. Both functions walk the array the
 * same way, resolve each entry's handle to a live tank and its controller, and skip the entry if a
 * link is missing; one serves local tanks, the other remote ones.
 */
#include "movement/movement_trace.h"

#include <cmath>

#include "movement/custom_character_controller.h"
#include "world/i_tank_actor.h"
#include "world/tank_actor_manager.h"

namespace movement {

void AddLocalTankTrace(nlohmann::ordered_json& tanks) {
    if (!tanks.is_array()) return;
    for (nlohmann::ordered_json& t : tanks) {
        // A missing "local" defaults to false here and to true in AddRemoteTankTrace, so an entry
        // without it is skipped by both.
        if (!t.is_object() || t.value("local", false) != true || !t.contains("handle")) continue;
        const engine::Ref<world::ITankActor> tank = world::TankActorManager::GetPlayer(t["handle"].get<int>());
        if (!tank) continue;
        const engine::Ref<CustomCharacterController> ctl = tank->GetComponent<CustomCharacterController>();
        if (!ctl) continue;
        t["move_queue"] = ctl->Predictor().Moves().WaitingCount();
        t["timestamp"] = ctl->Predictor().TimeStamp();
    }
}

void AddRemoteTankTrace(nlohmann::ordered_json& tanks) {
    if (!tanks.is_array()) return;
    for (nlohmann::ordered_json& t : tanks) {
        if (!t.is_object() || t.value("local", true) != false || !t.contains("handle")) continue;
        const engine::Ref<world::ITankActor> tank = world::TankActorManager::GetPlayer(t["handle"].get<int>());
        if (!tank) continue;
        const engine::Ref<CustomCharacterController> ctl = tank->GetComponent<CustomCharacterController>();
        if (!ctl) continue;
        // Milliseconds are plenty and keep the lines short.
        t["replay_queued"] = std::round(ctl->Replay().QueuedSeconds() * 1000.0) / 1000.0;
    }
}

}  // namespace movement
