#pragma once

// Creation of the players from the join reply: the local tank, every other
// tank and every live bullet. PlayerCreateHelper, in the battle scene,
// runs world::PlayerCreationHook, which the login controller sets, with
// CreatePlayersFromJoinReply; the login controller's CreateLocalPlayer
// calls it.

#include "battle/tank_actor.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace battle {

// Takes the join reply out of the registry and makes the players from it.
// The message cache is kept, so the local tank's first frame replays what
// arrived before it existed. Returns the local tank; empty when there was
// no usable reply (nothing is created then) or no tank template.
engine::Ref<TankActor> CreatePlayersFromJoinReply();

// Starts player creation while the battle scene loads.
class PlayerCreateHelper : public engine::Behaviour {
protected:
    void Awake() override;
};

}  // namespace battle
