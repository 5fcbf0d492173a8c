// The client's battle frame cost: T tanks and B bullets in flight with the
// server's message stream at 60 frames per second. Every frame brings one
// replicated-move message for the remote tanks and bullet-move messages for
// every live bullet; bullets hit and appear at the rate that keeps B in
// flight for 4 seconds each (the client ends a bullet by itself once it has
// flown across the arena), so every move names a live bullet. The frames go
// through the client's own receive path (PBNetworkWrapper::OnNetworkRcv),
// encoded before the timed loop; the arena, the real battle HUD and all
// game code of the frame run, nothing is drawn.
//
// Reports microseconds per frame (the benchmark's time column) and heap
// allocations per frame by stage: decode, dispatch to the subscribers,
// engine step without the HUD, and the HUD's own updates.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "battle/bullet_move.h"
#include "battle/player_creation.h"
#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/fx/audio_source.h"
#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"
#include "proto/proto_codec.h"
#include "scenes/battle_templates.h"
#include "scenes/scene_template.h"
#include "scenes/ui_battle_scene.h"
#include "tests/support/server_messages.h"
#include "tests/support/state_reset.h"
#include "world/tank_actor_manager.h"
#include "world/tank_templates.h"

namespace {
std::atomic<long> gAllocations{0};
long Allocations() {
    return gAllocations.load(std::memory_order_relaxed);
}
}  // namespace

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

constexpr int kFrames = 3600;  // one minute of play
constexpr int kTanksPerMessage = 50;
constexpr int kBulletsPerMessage = 200;
constexpr int kBulletLifeFrames = 240;

void AppendFrame(GSProto::SCMessage& m, std::string& out) {
    std::string payload;
    proto::Encode(m, payload);
    const size_t len = payload.size() + 2;
    out.push_back(static_cast<char>(len >> 8));
    out.push_back(static_cast<char>(len & 0xFF));
    out += payload;
}

// Allocation counts at marks inside the engine step: behaviours update in
// creation order, so one made before the HUD and one right after it
// bracket the HUD's Update and LateUpdate.
struct StageMarks {
    long hudUpdate = 0, hudLate = 0;
    long begin = 0;
};
StageMarks gMarks;

class Mark : public engine::Behaviour {
public:
    bool mOpens = true;

protected:
    void Update() override { Note(gMarks.hudUpdate); }
    void LateUpdate() override { Note(gMarks.hudLate); }

private:
    void Note(long& into) {
        if (mOpens) gMarks.begin = Allocations();
        else into += Allocations() - gMarks.begin;
    }
};

// The frames of the stream, framed as the server sends them.
struct Stream {
    std::vector<std::vector<std::string>> frames;  // per game frame, one entry per message
};

Stream MakeStream(int tanks, int bullets) {
    Stream s;
    s.frames.resize(kFrames);
    std::deque<int> live;
    for (int b = 0; b < bullets; ++b) live.push_back(1000 + b);
    int next = 1000 + bullets;
    double turnover = 0.0;
    for (int f = 0; f < kFrames; ++f) {
        auto& out = s.frames[static_cast<size_t>(f)];
        for (int first = 2; first <= tanks; first += kTanksPerMessage) {
            GSProto::SCMessage replicate;
            replicate.set_icmd(GSProto::CMD_REPLICATE_MOVE);
            for (int h = first; h <= std::min(tanks, first + kTanksPerMessage - 1); ++h) {
                auto* item = replicate.mutable_screplicatemove()->add_szmovelist();
                item->set_entityhandle(h);
                item->set_deltatime(1.0f / 60);
                testsupport::SetVec(item->mutable_pos(), static_cast<float>(h), 0.5f,
                                    1.0f + 0.01f * static_cast<float>(f % 100));
            }
            out.emplace_back();
            AppendFrame(replicate, out.back());
        }
        for (size_t first = 0; first < live.size(); first += kBulletsPerMessage) {
            GSProto::SCMessage moves;
            moves.set_icmd(GSProto::CMD_BULLET_MOVE);
            for (size_t i = first; i < std::min(live.size(), first + kBulletsPerMessage); ++i) {
                testsupport::FillBullet(moves.mutable_scbulletmove()->add_szbulletlist(), live[i], 1,
                                        static_cast<float>(live[i] % 100), 0.5f, 15);
            }
            out.emplace_back();
            AppendFrame(moves, out.back());
        }
        turnover += static_cast<double>(bullets) / kBulletLifeFrames;
        for (; turnover >= 1.0; turnover -= 1.0) {
            GSProto::SCMessage hit;
            hit.set_icmd(GSProto::CMD_BULLET_DISAPPEAR);
            auto* h = hit.mutable_scbulletdisappear()->add_szhitlist();
            h->set_entityhandle(live.front());
            h->set_targethandle(2);
            live.pop_front();
            out.emplace_back();
            AppendFrame(hit, out.back());
            GSProto::SCMessage appear;
            appear.set_icmd(GSProto::CMD_BULLET_APPEAR);
            testsupport::FillBullet(appear.mutable_scbulletappear()->add_szbulletlist(), next, 0, 0, 0, 15);
            live.push_back(next++);
            out.emplace_back();
            AppendFrame(appear, out.back());
        }
    }
    return s;
}

void BM_BattleFrame(benchmark::State& state) {
    const int tanks = static_cast<int>(state.range(0));
    const int bullets = static_cast<int>(state.range(1));
    const Stream stream = MakeStream(tanks, bullets);

    engine::Log::SetSinks({});
    net::NetworkManager::Reset();
    testsupport::ResetBattleState();
    net::PBNetworkWrapper::Init();

    // The game's own tank templates: remote tanks replay their moves
    // through their movement controllers, as in play.
    const std::vector<engine::PrefabPtr> templates = scenes::MakeTankTemplates();
    world::TankTemplates::SetProvider([templates](int colorId) {
        return templates[static_cast<size_t>(std::clamp(colorId, 1, static_cast<int>(templates.size())) - 1)];
    });

    // The first subscriber: decoding is over when it is called.
    long decoded = 0;
    net::PBNetworkWrapper::mRecvEvent.Add(&decoded,
                                          [&](const net::PBNetworkWrapper::MessagePtr&) { decoded = Allocations(); });

    engine::GameObject::Create("MarkBeforeHud")->AddComponent<Mark>();
    scenes::BuildUIBattleScene();
    engine::GameObject::Create("MarkAfterHud")->AddComponent<Mark>()->mOpens = false;
    scenes::BuildSceneTemplate();

    testsupport::JoinSpec spec{.uuid = "u"};
    for (int h = 2; h <= tanks; ++h) spec.others.push_back({.handle = h, .x = static_cast<float>(h)});
    auto join = testsupport::JoinReply(spec);
    for (int b = 0; b < bullets; ++b) {
        testsupport::FillBullet(join->mutable_scfastjoingame()->add_szbulletlist(), 1000 + b, 0,
                                static_cast<float>(b % 100), 0.5f, 15);
    }
    world::TankActorManager::mScJoinMsg = join;
    battle::CreatePlayersFromJoinReply();
    engine::Engine::Step(1.0 / 60);

    long frame = 0;
    long decode = 0, dispatch = 0, step = 0;
    gMarks = {};
    for (auto _ : state) {
        for (const std::string& bytes : stream.frames[static_cast<size_t>(frame % kFrames)]) {
            const long before = Allocations();
            decoded = before;
            net::PBNetworkWrapper::OnNetworkRcv(reinterpret_cast<const uint8_t*>(bytes.data()), 0,
                                                static_cast<int>(bytes.size()));
            decode += decoded - before;
            dispatch += Allocations() - decoded;
        }
        const long before = Allocations();
        engine::Engine::Step(1.0 / 60);
        step += Allocations() - before;
        ++frame;
    }
    const long hud = gMarks.hudUpdate + gMarks.hudLate;
    const double frames = static_cast<double>(frame);
    state.counters["allocs_per_frame"] = static_cast<double>(decode + dispatch + step) / frames;
    state.counters["allocs_decode"] = static_cast<double>(decode) / frames;
    state.counters["allocs_dispatch"] = static_cast<double>(dispatch) / frames;
    state.counters["allocs_step"] = static_cast<double>(step - hud) / frames;
    state.counters["allocs_hud"] = static_cast<double>(hud) / frames;
    state.counters["bullets_live"] = static_cast<double>(world::TankActorManager::AllBullets().size());
    engine::AudioSource::ClearPlayed();
    net::PBNetworkWrapper::Reset();
}

// One minute of play per run; {tanks, bullets}. 10 tanks with 20 bullets
// in flight (5 shots a second) is a 10-tank match; the others load it.
BENCHMARK(BM_BattleFrame)
    ->Args({10, 20})
    ->Args({10, 100})
    ->Args({50, 100})
    ->Args({100, 100})
    ->Args({10, 500})
    ->Args({50, 500})
    ->Args({100, 500})
    ->Iterations(kFrames)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
