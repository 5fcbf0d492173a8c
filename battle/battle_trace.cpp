/*
 * Takes a snapshot of the battle as JSON arrays, one for tanks and one for shells, read from the
 * actor registry at the moment of the call. Both builders walk the registry, cast each entry to
 * the concrete battle type and append one object per match. Small helpers turn vectors, node
 * rotations and nicknames into values that serialise. An empty registry gives an empty array
 * rather than null.
 */
#include "battle/battle_trace.h"

#include "battle/bullet_move.h"
#include "battle/tank_actor.h"
#include "engine/core/game_object.h"
#include "engine/math/rotation.h"
#include "world/i_battle_hud.h"
#include "world/tank_actor_manager.h"

namespace battle {

namespace {

nlohmann::ordered_json Vec(const glm::vec3& v) { return nlohmann::ordered_json::array({v.x, v.y, v.z}); }

// The heading (radians about world up) a node's forward points along.
float Heading(const engine::Ref<engine::Transform>& node, float fallback) {
    if (!node) return fallback;
    // A node's forward is its local +X. Z is negated because a positive turn about Y swings +X
    // toward -Z: a quarter turn gives f = (0, 0, -1), and atan2(1, 0) is pi/2.
    const glm::vec3 f = engine::Rotate(node->Rotation(), glm::vec3(1.0f, 0.0f, 0.0f));
    return std::atan2(-f.z, f.x);
}

// Nicknames come from the server unchecked and need not be UTF-8; the
// trace must still serialise, so bad sequences become U+FFFD.
std::string ValidUtf8(const std::string& text) {
    // The replacement happens only while dumping, so the text is dumped to a quoted JSON string
    // and parsed back to drop the quotes and escapes.
    const std::string quoted =
        nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

}  // namespace

nlohmann::ordered_json TraceTanks() {
    nlohmann::ordered_json tanks = nlohmann::ordered_json::array();
    for (const engine::Ref<world::ITankActor>& entry : world::TankActorManager::GetAllTank()) {
        const engine::Ref<TankActor> tank = entry.As<TankActor>();
        if (!tank) continue;
        nlohmann::ordered_json t;
        t["handle"] = tank->GetHandle();
        t["local"] = tank->mLocalPlayer;
        t["active"] = tank->GetGameObject().ActiveSelf();
        t["pos"] = Vec(tank->GetTransform().Position());
        t["hull"] = Heading(tank->mRotationBody, tank->mAngle);
        t["gun"] = Heading(tank->mGunTransform, 0.0f);
        t["ammo"] = nlohmann::ordered_json::array({tank->GetCurBulletCount(), tank->GetMaxBulletCount()});
        t["kills"] = tank->KillCount();
        t["deaths"] = tank->DeathCount();
        t["name"] = ValidUtf8(tank->NickName());
        // Set first so the member keeps its place in the line and stays null when the name is
        // hidden or there is no HUD or overlay camera.
        t["tag"] = nullptr;
        if (tank->mHeadName && tank->mHeadName->ActiveInHierarchy()) {
            if (world::IBattleHud* hud = world::BattleHud::Current()) {
                if (engine::Ref<engine::Camera> ui = hud->GetOverlayCamera()) {
                    const glm::vec3 s = ui->WorldToScreenPoint(tank->mHeadName->GetTransform().Position());
                    t["tag"] = nlohmann::ordered_json::array({s.x, s.y});
                }
            }
        }
        t["hp"] = tank->Hp();
        const engine::Ref<TankEffects> fx = tank->Effects();
        t["hit_flash"] = fx && fx->Flashing();
        t["shake"] = fx && fx->Shaking();
        t["spawn_shield"] = fx && fx->Shielded();
        // The reach while aiming, otherwise null; a default-constructed JSON value is null.
        t["aim"] = fx && fx->Aiming() ? nlohmann::ordered_json(fx->AimReach()) : nlohmann::ordered_json();
        tanks.push_back(std::move(t));
    }
    return tanks;
}

nlohmann::ordered_json TraceBullets() {
    nlohmann::ordered_json bullets = nlohmann::ordered_json::array();
    auto add = [&bullets](int handle, const BulletMove& bullet) {
        nlohmann::ordered_json b;
        b["handle"] = handle;
        b["pos"] = Vec(bullet.GetTransform().Position());
        b["active"] = bullet.GetGameObject().ActiveSelf();
        // Left out for a shell whose own-shot number is 0.
        if (bullet.OwnShot() != 0) b["shot"] = bullet.OwnShot();
        bullets.push_back(std::move(b));
    };
    for (const auto& [handle, bullet] : world::TankActorManager::AllBullets()) {
        if (const engine::Ref<BulletMove> move = bullet.As<BulletMove>()) add(handle, *move);
    }
    // The player's own shells the server has not announced yet.
    if (const engine::Ref<TankActor> local = world::TankActorManager::GetLocalPlayer().As<TankActor>()) {
        for (const TankActor::OwnShot& shot : local->PendingShots()) {
            // These have no server handle yet, so they are listed under 0 and told apart by their
            // shot number. An entry may outlive its shell, hence the test.
            if (shot.mShell) add(0, *shot.mShell);
        }
    }
    return bullets;
}

}  // namespace battle
