// The frontend's share of a battle frame on the desktop: the arena, 10
// tanks and 20 shells in flight with the battle HUD over them (name tags,
// board, clock, radar, sticks), drawn through the frontend each frame. The
// game's own frame (tanks replaying their moves, shells flying, the HUD's
// updates) runs between draws but is not timed.
//
//   offscreen  the software canvas of headless runs and screenshots
//   window     a window with SDL's default renderer (OpenGL where there is
//              one); needs a display, skipped without one
//
// Reports microseconds of drawing per frame (the time column): the views,
// the canvas and, for the window, SDL's renderer presenting it; and
// render_us, the views and the canvas alone (what the frontend hands to
// SDL; the software canvas paints as it is handed the shapes). With
// --shots DIR it saves the offscreen picture of a few frames of the scene
// there (frame-NNN.png) instead: the same scene comes out the same every
// run, so two builds' pictures can be compared pixel for pixel.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "battle/player_creation.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/fx/audio_source.h"
#include "frontend/frontend.h"
#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"
#include "scenes/battle_templates.h"
#include "scenes/scene_template.h"
#include "scenes/ui_battle_scene.h"
#include "tests/support/server_messages.h"
#include "tests/support/state_reset.h"
#include "world/tank_actor_manager.h"
#include "world/tank_templates.h"

namespace {

constexpr int kTanks = 10;
constexpr int kBullets = 20;
constexpr double kDt = 1.0 / 60;
// A shell lives this many frames before the next one takes its place.
constexpr int kBulletLifeFrames = 45;

void Send(const testsupport::MessagePtr& m) { net::PBNetworkWrapper::mRecvEvent.Raise(m); }

// Where remote tank `h` is at frame `f`: circling the player's tank at the
// arena's centre, inside what the battle camera shows.
glm::vec2 TankAt(int h, int f) {
    const float a = 0.6f * static_cast<float>(h) + 0.01f * static_cast<float>(f);
    const float r = 4.0f + static_cast<float>(h % 3) * 2.5f;
    return {r * std::cos(a), 6.0f + r * std::sin(a)};
}

// The battle: the real arena, HUD and tank templates, a match joined with
// kTanks tanks and kBullets shells, and each frame the server's moves of
// the remote tanks and a shell ending and another starting now and then.
class Battle {
public:
    Battle() {
        engine::Log::SetSinks({});
        net::NetworkManager::Reset();
        testsupport::ResetBattleState();
        net::PBNetworkWrapper::Init();
        mTemplates = scenes::MakeTankTemplates();
        world::TankTemplates::SetProvider([this](int colorId) {
            return mTemplates[static_cast<size_t>(std::clamp(colorId, 1, static_cast<int>(mTemplates.size())) - 1)];
        });
        scenes::BuildUIBattleScene();
        scenes::BuildSceneTemplate();
        testsupport::JoinSpec spec{.uuid = "u", .z = 6.0f, .gameLeftTime = 300};
        for (int h = 2; h <= kTanks; ++h) {
            const glm::vec2 at = TankAt(h, 0);
            spec.others.push_back({.handle = h, .name = "bot " + std::to_string(h), .x = at.x, .z = at.y, .colour = h});
        }
        auto join = testsupport::JoinReply(spec);
        for (int b = 0; b < kBullets; ++b) {
            const int handle = mNextBullet++;
            const glm::vec2 at = TankAt(2 + b % (kTanks - 1), 0);
            testsupport::FillBullet(join->mutable_scfastjoingame()->add_szbulletlist(), handle, at.x, at.y,
                                    0.3f * static_cast<float>(b), 15);
            mLive.push_back({handle, -(b * kBulletLifeFrames) / kBullets});
        }
        world::TankActorManager::mScJoinMsg = join;
        battle::CreatePlayersFromJoinReply();
        engine::Engine::Step(kDt);
    }
    ~Battle() {
        engine::AudioSource::ClearPlayed();
        net::PBNetworkWrapper::Reset();
        testsupport::ResetBattleState();
    }

    void Step() {
        ++mFrame;
        auto moves = testsupport::Msg(GSProto::CMD_REPLICATE_MOVE);
        for (int h = 2; h <= kTanks; ++h) {
            auto* item = moves->mutable_screplicatemove()->add_szmovelist();
            item->set_entityhandle(h);
            item->set_deltatime(static_cast<float>(kDt));
            const glm::vec2 at = TankAt(h, mFrame);
            testsupport::SetVec(item->mutable_pos(), at.x, 0.5f, at.y);
            item->set_rotation(0.6f * static_cast<float>(h) + 0.01f * static_cast<float>(mFrame));
            item->set_shootrotation(0.2f * static_cast<float>(h));
        }
        Send(moves);
        while (mFrame - mLive.front().born >= kBulletLifeFrames) {
            auto gone = testsupport::Msg(GSProto::CMD_BULLET_DISAPPEAR);
            gone->mutable_scbulletdisappear()->add_szhitlist()->set_entityhandle(mLive.front().handle);
            Send(gone);
            mLive.pop_front();
            auto appear = testsupport::Msg(GSProto::CMD_BULLET_APPEAR);
            const int handle = mNextBullet++;
            const int from = 2 + handle % (kTanks - 1);
            const glm::vec2 at = TankAt(from, mFrame);
            testsupport::FillBullet(appear->mutable_scbulletappear()->add_szbulletlist(), handle, at.x, at.y,
                                    0.2f * static_cast<float>(from), 15);
            Send(appear);
            mLive.push_back({handle, mFrame});
        }
        engine::Engine::Step(kDt);
    }

private:
    struct Shell {
        int handle;
        int born;
    };
    std::vector<engine::PrefabPtr> mTemplates;
    std::deque<Shell> mLive;
    int mNextBullet = 1000;
    int mFrame = 0;
};

frontend::FrontendConfig Config(frontend::FrontendMode mode) {
    frontend::FrontendConfig config;
    config.mode = mode;
    config.width = 1280;
    config.height = 720;
    return config;
}

void DrawFrames(benchmark::State& state, frontend::FrontendMode mode) {
    frontend::Frontend view;
    std::string error;
    if (!view.Open(Config(mode), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Battle battle;
    // The HUD lays itself out and the text cache fills over the first frames.
    for (int i = 0; i < 30; ++i) {
        battle.Step();
        view.DrawFrame();
    }
    // The window's renderer, presented here so that the views' and the
    // canvas's share can be told from the renderer's.
    SDL_Renderer* renderer = view.NativeWindow() ? SDL_GetRenderer(view.NativeWindow()) : nullptr;
    double render = 0.0;
    for (auto _ : state) {
        battle.Step();
        const auto start = std::chrono::steady_clock::now();
        view.Render();
        const auto rendered = std::chrono::steady_clock::now();
        if (renderer) SDL_RenderPresent(renderer);
        const auto end = std::chrono::steady_clock::now();
        render += std::chrono::duration<double>(rendered - start).count();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["render_us"] = render * 1e6 / static_cast<double>(state.iterations());
    view.Close();
}

void BM_FrontendFrameOffscreen(benchmark::State& state) { DrawFrames(state, frontend::FrontendMode::Offscreen); }
void BM_FrontendFrameWindow(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(display && *display) && !(wayland && *wayland)) {
        state.SkipWithError("no display (DISPLAY and WAYLAND_DISPLAY are unset)");
        return;
    }
    DrawFrames(state, frontend::FrontendMode::Window);
}

BENCHMARK(BM_FrontendFrameOffscreen)->Iterations(600)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrontendFrameWindow)->Iterations(600)->UseManualTime()->Unit(benchmark::kMicrosecond);

// --shots DIR: pictures of the scene at a few frames instead of timings.
int SaveShots(const std::string& dir) {
    frontend::Frontend view;
    std::string error;
    if (!view.Open(Config(frontend::FrontendMode::Offscreen), error)) {
        std::fprintf(stderr, "bench_frontend_frame: %s\n", error.c_str());
        return 1;
    }
    Battle battle;
    for (int frame = 1; frame <= 240; ++frame) {
        battle.Step();
        view.DrawFrame();
        if (frame % 40 != 0) continue;
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%03d.png", frame);
        if (!view.SaveScreenshot(dir + name, error)) {
            std::fprintf(stderr, "bench_frontend_frame: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--shots") == 0) return SaveShots(argv[i + 1]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
