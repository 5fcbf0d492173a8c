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
#include <span>

#include "battle/battle_trace.h"
#include "battle/bullet_move.h"
#include "battle/player_creation.h"
#include "battle/record_check.h"
#include "battle/tank_actor.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/fx/audio_source.h"
#include "engine/fx/particle_system.h"
#include "framework/deferred_runner.h"
#include "framework/vk_object_pool_manager.h"
#include "net/pb_network_wrapper.h"
#include "proto/proto_codec.h"
#include "world/i_battle_hud.h"
#include "world/tank_actor_manager.h"
#include "world/tank_templates.h"

namespace {

using engine::Ref;

class Hud : public engine::Behaviour, public world::IBattleHud {
public:
    Ref<engine::Camera> mOverlay;
    void AddPlayInfo(const world::RankItemPtr&) override {}
    void OpenResult(const world::RankItemPtr&) override {}
    void StartTime(int) override {}
    void OpenRePlay(int) override {}
    void CloseRePlay() override {}
    void CloseBullet() override {}
    void SetBulletCount(int, int) override {}
    Ref<engine::GameObject> CreateHeadName(const glm::vec3&, const std::string& name) override {
        return engine::GameObject::Create("tag " + name.substr(0, 16));
    }
    Ref<engine::Camera> GetOverlayCamera() override { return mOverlay; }
};

Ref<engine::Transform> T(const Ref<engine::GameObject>& go) { return Ref<engine::Transform>(&go->GetTransform()); }

engine::PrefabPtr Effect(const char* name) {
    return engine::Prefab::Create(name, [name] {
        auto go = engine::GameObject::Create(name);
        go->AddComponent<engine::ParticleSystem>()->SetDuration(0.5f);
        return go;
    });
}

struct Templates {
    engine::PrefabPtr bomb = Effect("Bomb");
    engine::PrefabPtr death = Effect("Explosion");
    engine::PrefabPtr muzzle = Effect("Muzzle");
    engine::PrefabPtr bullet;
    engine::PrefabPtr tank;

    Templates() {
        auto b = bomb;
        bullet = engine::Prefab::Create("Bullet", [b] {
            auto go = engine::GameObject::Create("Bullet");
            go->AddComponent<battle::BulletMove>()->mBomb = b;
            return go;
        });
        auto bl = bullet, d = death, m = muzzle;
        tank = engine::Prefab::Create("Tank", [bl, d, m] {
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

void SetVec(GSProto::PBVector3* v) {
    v->set_x(0);
    v->set_y(0);
    v->set_z(0);
}

void StartMatch(const Templates& t) {
    engine::Engine::Reset();
    world::TankActorManager::Reset();
    battle::BulletMove::ResetStatics();
    world::BattleHud::Reset();
    battle::ResetRefusedRecords();
    framework::VkObjectPoolManager::Reset();
    framework::DeferredRunner::Reset();
    net::PBNetworkWrapper::mRecvEvent.Clear();
    engine::AudioSource::ClearPlayed();
    auto tank = t.tank;
    world::TankTemplates::SetProvider([tank](int) { return tank; });

    auto hud = engine::GameObject::Create("UIBattle")->AddComponent<Hud>();
    hud->mOverlay = engine::GameObject::Create("UICamera")->AddComponent<engine::Camera>();
    world::BattleHud::Register(hud, hud.Get());
    auto dc = engine::GameObject::Create("DeathCamera");
    engine::GameObject::Create("Cam", T(dc))->AddComponent<engine::Camera>();

    auto join = std::make_shared<GSProto::SCMessage>();
    join->set_icmd(GSProto::CMD_FAST_JOINGAME);
    auto* sc = join->mutable_scfastjoingame();
    sc->set_iresult(0);
    auto* self = sc->mutable_playerinfo();
    self->set_struseruuid("u");
    self->set_entityhandle(1);
    self->set_strnickname("me");
    SetVec(self->mutable_pos());
    self->set_rotation(0);
    self->set_ihp(100);
    self->set_imaxhp(100);
    for (int h : {2, 3}) {
        auto* o = sc->add_otherplayerlist();
        o->set_objecthandle(h);
        o->set_strnickname("bot");
        SetVec(o->mutable_pos());
        o->set_rotation(0);
        o->set_ihp(100);
        o->set_imaxhp(100);
    }
    world::TankActorManager::mScJoinMsg = join;
    world::TankActorManager::mCacheMsgList = std::make_shared<world::MessageList>();
    battle::CreatePlayersFromJoinReply();
    engine::Engine::Step(0.02);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetSinks({});
        engine::Log::SetLevel(engine::LogLevel::Off);
        return true;
    }();
    (void)quiet;
    static const Templates templates;
    StartMatch(templates);

    constexpr int kMaxMessages = 32;
    size_t at = 0;
    for (int n = 0; n < kMaxMessages && at + 3 <= size; ++n) {
        const uint8_t control = data[at];
        const size_t len = std::min<size_t>((size_t{data[at + 1]} << 8) | data[at + 2], size - at - 3);
        auto msg = std::make_shared<GSProto::SCMessage>();
        if (proto::Decode(std::span<const unsigned char>(data + at + 3, len), *msg)) {
            net::PBNetworkWrapper::mRecvEvent.Raise(msg);
        }
        at += 3 + len;
        for (int f = 0; f < (control & 3); ++f) engine::Engine::Step(0.25);
    }
    engine::Engine::Step(0.02);
    (void)battle::TraceTanks().dump();
    (void)battle::TraceBullets().dump();
    return 0;
}
