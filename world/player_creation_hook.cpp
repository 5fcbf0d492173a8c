/*
 * Holds a single process-wide hook in a function-local static, created on first use; setting
 * replaces it, and Run does nothing while it is empty.
 */
#include "world/player_creation_hook.h"

namespace world {

namespace {

PlayerCreationHook::CreateHook& Hook() {
    static PlayerCreationHook::CreateHook hook;
    return hook;
}

}  // namespace

void PlayerCreationHook::SetCreateHook(CreateHook hook) { Hook() = std::move(hook); }

void PlayerCreationHook::ClearCreateHook() { Hook() = nullptr; }

void PlayerCreationHook::Run(const CreatePlayers& createPlayers) {
    if (CreateHook& hook = Hook()) hook(createPlayers);
}

}  // namespace world
