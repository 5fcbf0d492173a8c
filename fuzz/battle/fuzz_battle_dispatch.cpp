// Feeds a stream of decoded SCMessages to the local tank's dispatch, in a
// small match (a local tank, two remote tanks, a HUD, a death camera), and
// steps frames between messages so bullets fly, timers tick and routines
// resume.
//
// Input layout: records of one control byte (low two bits: frames to step
// after the message), a 2-byte big-endian length and that many bytes of
// one encoded SCMessage. Records that do not decode are skipped.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "battle/battle_trace.h"
#include "battle/bullet_move.h"
#include "battle/player_creation.h"
#include "battle/tank_actor.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/fx/particle_system.h"
#include "fuzz/fuzz_quiet.h"
#include "fuzz/message_records.h"
#include "net/pb_network_wrapper.h"
#include "tests/support/null_battle_hud.h"
#include "tests/support/server_messages.h"
#include "tests/support/state_reset.h"
#include "world/tank_actor_manager.h"
#include "world/tank_templates.h"

namespace {

using engine::Ref;

Ref<engine::Transform> T(const Ref<engine::GameObject>& go) { return Ref<engine::Transform>(&go->GetTransform()); }

engine::PrefabPtr Effect(const char* name) {
    return engine::Prefab::Create(name, [name] {
        auto go = engine::GameObject::Create(name);
        go->AddComponent<engine::ParticleSystem>()->SetDuration(0.5f);
        return go;
    });
}

// Colour 0 is the full tank; any other colour a tank without a bullet
// template, as remote tanks may be (every bullet comes from the local
// tank's): each tank's bullet template grows the bullet pool by ten copies
// when the tank is made, and two remote tanks' twenty were most of the
// cost of an input's start.
struct Templates {
    engine::PrefabPtr bomb = Effect("Bomb");
    engine::PrefabPtr death = Effect("Explosion");
    engine::PrefabPtr muzzle = Effect("Muzzle");
    engine::PrefabPtr bullet;
    engine::PrefabPtr tank;
    engine::PrefabPtr remoteTank;

    Templates() {
        auto b = bomb;
        bullet = engine::Prefab::Create("Bullet", [b] {
            auto go = engine::GameObject::Create("Bullet");
            go->AddComponent<battle::BulletMove>()->mBomb = b;
            return go;
        });
        tank = Tank(bullet);
        remoteTank = Tank(nullptr);
    }

    engine::PrefabPtr Tank(engine::PrefabPtr bl) const {
        auto d = death, m = muzzle;
        return engine::Prefab::Create("Tank", [bl, d, m] {
            auto root = engine::GameObject::Create("Tank");
            auto actor = root->AddComponent<battle::TankActor>();
            auto cam = engine::GameObject::Create("Camera", T(root))->AddComponent<engine::Camera>();
            actor->mRotationBody = T(engine::GameObject::Create("Body", T(root)));
            actor->mGunTransform = T(engine::GameObject::Create("Gun", T(root)));
            actor->mCamera = cam;
            actor->mBullet = bl;
            actor->mDeath = d;
            actor->mBulletShoot = m;
            actor->mShootClip = engine::AudioClip::Create("shoot");
            return root;
        });
    }
};

void StartMatch(const Templates& t) {
    testsupport::ResetBattleState();
    auto tank = t.tank, remote = t.remoteTank;
    world::TankTemplates::SetProvider([tank, remote](int colour) { return colour == 0 ? tank : remote; });

    testsupport::InstallBattleHud();
    auto dc = engine::GameObject::Create("DeathCamera");
    engine::GameObject::Create("Cam", T(dc))->AddComponent<engine::Camera>();

    world::TankActorManager::mScJoinMsg =
        testsupport::JoinReply({.uuid = "u", .others = {{.handle = 2, .colour = 1}, {.handle = 3, .colour = 2}}});
    world::TankActorManager::mCacheMsgList = std::make_shared<world::MessageList>();
    battle::CreatePlayersFromJoinReply();
    engine::Engine::Step(0.02);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::SilenceLog();
    static const Templates templates;
    StartMatch(templates);

    fuzzsupport::ForEachMessageRecord(data, size, [](uint8_t control, const std::shared_ptr<GSProto::SCMessage>& msg) {
        if (msg) net::PBNetworkWrapper::mRecvEvent.Raise(msg);
        for (int f = 0; f < (control & 3); ++f) engine::Engine::Step(0.25);
    });
    engine::Engine::Step(0.02);
    (void)battle::TraceTanks().dump();
    (void)battle::TraceBullets().dump();
    return 0;
}
