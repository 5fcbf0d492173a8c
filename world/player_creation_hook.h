#pragma once

// How the battle scene gets its players made. The battle's creator object
// (PlayerCreateHelper) runs the hook while the scene loads and hands it the
// battle's own way to make the players from the join reply; the login
// controller sets the hook, so neither module links the other.

#include <functional>

namespace world {

class PlayerCreationHook {
public:
    // Makes the players from the join reply.
    using CreatePlayers = std::function<void()>;
    // Set by the login controller: CreateScene, then CreateLocalPlayer, which
    // calls `createPlayers`. With no hook (no login controller) the battle
    // stays empty.
    using CreateHook = std::function<void(const CreatePlayers& createPlayers)>;

    static void SetCreateHook(CreateHook hook);
    static void ClearCreateHook();
    // Runs the hook, if one is set, with `createPlayers`.
    static void Run(const CreatePlayers& createPlayers);
};

}  // namespace world
