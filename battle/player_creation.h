#pragma once

// Creation of the players from the join reply: the local tank, every other
// tank and every live bullet. The login controller's CreateLocalPlayer
// calls CreatePlayersFromJoinReply; PlayerCreateHelper, in the battle
// scene, starts it through the hook the login controller sets.

#include <functional>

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
public:
    // Set by the login controller: CreateScene then CreateLocalPlayer. With
    // no hook (no login controller) the battle stays empty.
    using CreateHook = std::function<void()>;
    static void SetCreateHook(CreateHook hook);
    static void ClearCreateHook();

protected:
    void Awake() override;
};

}  // namespace battle
