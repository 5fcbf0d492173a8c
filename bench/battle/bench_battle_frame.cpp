// The client's battle frame cost: 10 tanks, 100 bullets in flight and the
// server's message stream at 60 frames per second (every frame one
// replicated-move message for the nine remote tanks and one bullet-move
// message for every bullet, decoded from bytes as the codec does, plus a
// bullet that appears and one that hits every sixth frame). All game code of
// the frame runs, the radar included; nothing is drawn. Reports microseconds and heap
// allocations per frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "battle/i_battle_hud.h"
#include "battle/player_creation.h"
#include "battle/tank_actor.h"
#include "battle/tank_actor_manager.h"
#include "battle/tank_templates.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/fx/audio_source.h"
#include "framework/deferred_runner.h"
#include "framework/vk_object_pool_manager.h"
#include "hud/ui_radar_builder.h"
#include "net/pb_network_wrapper.h"
#include "proto/proto_codec.h"
#include "scenes/tank_templates.h"

namespace {
std::atomic<long> gAllocations{0};
}

void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// g++ cannot see that these pair with the counting operator new above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using engine::Ref;

class Hud : public engine::Behaviour, public battle::IBattleHud {
public:
    Ref<engine::Camera> mOverlay;
    void AddPlayInfo(const battle::RankItemPtr&) override {}
    void OpenResult(const battle::RankItemPtr&) override {}
    void StartTime(int) override {}
    void OpenRePlay(int) override {}
    void CloseRePlay() override {}
    void CloseBullet() override {}
    void SetBulletCount(int, int) override {}
    Ref<engine::GameObject> CreateHeadName(const glm::vec3&, const std::string&) override {
        return engine::GameObject::Create("tag");
    }
    Ref<engine::Camera> GetOverlayCamera() override { return mOverlay; }
};

void V(GSProto::PBVector3* v, float x, float z) {
    v->set_x(x);
    v->set_y(0.5f);
    v->set_z(z);
}

std::string Encode(GSProto::SCMessage& m) {
    std::string out;
    proto::Encode(m, out);
    return out;
}

void BM_BattleFrame(benchmark::State& state) {
    engine::Log::SetSinks({});
    engine::Engine::Reset();
    battle::TankActorManager::Reset();
    framework::VkObjectPoolManager::Reset();
    framework::DeferredRunner::Reset();
    net::PBNetworkWrapper::mRecvEvent.Clear();

    // The game's own tank templates: remote tanks replay their moves
    // through their movement controllers, as in play.
    const std::vector<engine::PrefabPtr> tanks = scenes::MakeTankTemplates();
    battle::TankTemplates::SetProvider([tanks](int colorId) {
        return tanks[static_cast<size_t>(std::clamp(colorId, 1, static_cast<int>(tanks.size())) - 1)];
    });
    auto hud = engine::GameObject::Create("UIBattle")->AddComponent<Hud>();
    hud->mOverlay = engine::GameObject::Create("UICamera")->AddComponent<engine::Camera>();
    battle::BattleHud::Register(hud, hud.Get());
    // The battle screen's radar reads the registry every frame.
    hud::BuildRadar({}, {.radarRadius = 30.0f, .slots = 9});

    auto join = std::make_shared<GSProto::SCMessage>();
    join->set_icmd(GSProto::CMD_FAST_JOINGAME);
    auto* sc = join->mutable_scfastjoingame();
    sc->set_iresult(0);
    auto* self = sc->mutable_playerinfo();
    self->set_struseruuid("u");
    self->set_entityhandle(1);
    self->set_strnickname("me");
    V(self->mutable_pos(), 0, 0);
    self->set_rotation(0);
    self->set_ihp(100);
    self->set_imaxhp(100);
    for (int h = 2; h <= 10; ++h) {
        auto* o = sc->add_otherplayerlist();
        o->set_objecthandle(h);
        o->set_strnickname("bot");
        V(o->mutable_pos(), static_cast<float>(h), 0);
        o->set_rotation(0);
        o->set_ihp(100);
        o->set_imaxhp(100);
    }
    for (int b = 0; b < 100; ++b) {
        auto* info = sc->add_szbulletlist();
        info->set_bullethandle(1000 + b);
        V(info->mutable_pos(), 0, static_cast<float>(b));
        info->set_rotation(0.5f);
        info->set_speed(15);
    }
    battle::TankActorManager::mScJoinMsg = join;
    battle::CreatePlayersFromJoinReply();
    engine::Engine::Step(1.0 / 60);

    GSProto::SCMessage replicate;
    replicate.set_icmd(GSProto::CMD_REPLICATE_MOVE);
    for (int h = 2; h <= 10; ++h) {
        auto* item = replicate.mutable_screplicatemove()->add_szmovelist();
        item->set_entityhandle(h);
        item->set_deltatime(1.0f / 60);
        V(item->mutable_pos(), static_cast<float>(h), 1);
    }
    GSProto::SCMessage moves;
    moves.set_icmd(GSProto::CMD_BULLET_MOVE);
    for (int b = 0; b < 100; ++b) {
        auto* info = moves.mutable_scbulletmove()->add_szbulletlist();
        info->set_bullethandle(1000 + b);
        V(info->mutable_pos(), 1, static_cast<float>(b));
        info->set_rotation(0.5f);
        info->set_speed(15);
    }
    const std::string replicateBytes = Encode(replicate);
    const std::string moveBytes = Encode(moves);

    auto deliver = [](const std::string& bytes) {
        auto msg = std::make_shared<GSProto::SCMessage>();
        proto::Decode(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), *msg);
        net::PBNetworkWrapper::mRecvEvent.Raise(msg);
    };

    long frame = 0;
    int nextBullet = 1100;
    long allocations = 0;
    for (auto _ : state) {
        const long before = gAllocations.load(std::memory_order_relaxed);
        deliver(replicateBytes);
        deliver(moveBytes);
        if (frame % 6 == 0) {
            // Keep 100 in flight: one hits, one appears.
            GSProto::SCMessage hit;
            hit.set_icmd(GSProto::CMD_BULLET_DISAPPEAR);
            auto* h = hit.mutable_scbulletdisappear()->add_szhitlist();
            h->set_entityhandle(nextBullet - 100);
            h->set_targethandle(2);
            deliver(Encode(hit));
            GSProto::SCMessage appear;
            appear.set_icmd(GSProto::CMD_BULLET_APPEAR);
            auto* info = appear.mutable_scbulletappear()->add_szbulletlist();
            info->set_bullethandle(nextBullet++);
            V(info->mutable_pos(), 0, 0);
            info->set_rotation(0);
            info->set_speed(15);
            deliver(Encode(appear));
        }
        engine::Engine::Step(1.0 / 60);
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
        ++frame;
    }
    // Time per iteration (the benchmark's own column, in microseconds) is
    // the time per frame.
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frame);
    engine::AudioSource::ClearPlayed();
}

BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
