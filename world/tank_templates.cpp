#include "world/tank_templates.h"

#include <set>

#include "engine/core/log.h"

namespace world {

namespace {

struct State {
    TankTemplates::Provider provider;
    std::set<int> loggedColours;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

void TankTemplates::SetProvider(Provider provider) { S().provider = std::move(provider); }

void TankTemplates::ClearProvider() { S().provider = nullptr; }

engine::PrefabPtr TankTemplates::GetTank(int iColorID) {
    State& s = S();
    if (!s.provider) return nullptr;
    if (engine::PrefabPtr tank = s.provider(iColorID)) return tank;
    // A colour the server assigned but the scene has no template for.
    // Logged once per colour: every appear of that colour would repeat it.
    if (s.loggedColours.size() < 64 && s.loggedColours.insert(iColorID).second) {
        engine::Log::Warning("battle", "No Tank Template|{}", iColorID);
    }
    return s.provider(0);
}

void TankTemplates::Reset() { S() = State{}; }

}  // namespace world
