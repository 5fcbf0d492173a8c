/*
 * Keeps one process-wide slot that pairs the HUD pointer with a Ref to its component; the Ref is
 * what reveals that the raw pointer has gone stale.
 */
#include "world/battle_hud.h"

#include "world/i_battle_hud.h"

namespace world {

namespace {

struct Registration {
    engine::Ref<engine::Component> owner;
    IBattleHud* hud = nullptr;
};

Registration& Current_() {
    static Registration registration;
    return registration;
}

}  // namespace

IBattleHud* BattleHud::Current() {
    Registration& r = Current_();
    if (!r.hud || !r.owner) return nullptr;
    return r.hud;
}

void BattleHud::Register(const engine::Ref<engine::Component>& owner, IBattleHud* hud) {
    Current_() = Registration{owner, hud};
}

void BattleHud::Unregister(const IBattleHud* hud) {
    // After A and then B register, Unregister(A) changes nothing, so a late teardown cannot drop
    // its successor.
    if (Current_().hud == hud) Current_() = Registration{};
}

void BattleHud::Reset() { Current_() = Registration{}; }

}  // namespace world
