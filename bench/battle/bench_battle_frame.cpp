// The client's battle frame as a player's device pays for it: T tanks and B
// bullets in flight with the server's message stream at 60 frames a second,
// the player driving and firing through the real touch input, and tanks
// (the player's among them) destroyed and brought back.
//
// Every frame brings one replicated-move message for the remote tanks and
// bullet-move messages for every live bullet; bullets hit (a tank, the
// player's now and then, or a wall) and appear at the rate that keeps B in
// flight for 4 seconds each. Every tank is destroyed once in 30 seconds (a
// 10-tank match against the development server's bots has a death every 3)
// and comes back five seconds later, with its kill in the feed; the
// player's tank is destroyed once and brought back. The player holds the left stick
// and turns it round, and drags and lets go of the right stick twice a
// second: the input hook, the UI camera's touch handling and the sticks
// run as in play, and every move the tank makes goes out through the codec
// and comes back acknowledged five frames later, as from a server at a
// short distance. The frames go through the client's own receive path
// (PBNetworkWrapper::OnNetworkRcv); the arena, the real battle HUD and all
// game code of the frame run, nothing is drawn.
//
// BM_BattleFrame paces its frames at 60 a second, sleeping between them as
// the client does, so the frame's data has left the caches when the next
// one starts, as on a device; BM_BattleFrameBackToBack runs the same frames
// without the sleep, which is what a profiler sees.
//
// Reports the main thread's CPU time per frame (the time column, and the
// counter frame_us, with frame_us_p95) and heap allocations per frame by
// stage: decode, dispatch to the subscribers, engine step without the HUD,
// and the HUD's own updates.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "battle/bullet_move.h"
#include "battle/player_creation.h"
#include "battle/tank_actor.h"
#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/fx/audio_source.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_automation.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_root.h"
#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"
#include "net/transport.h"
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

constexpr double kFrameSeconds = 1.0 / 60;
constexpr int kWarmUpFrames = 60;
constexpr int kPacedFrames = 480;  // 8 seconds
constexpr int kBackToBackFrames = 1200;
constexpr int kTanksPerMessage = 50;
constexpr int kBulletsPerMessage = 200;
constexpr int kBulletLifeFrames = 240;
constexpr int kDeathFramesPerTank = 1800;
constexpr int kDeadFrames = 300;
constexpr int kAckDelayFrames = 5;
constexpr int kLocalHandle = 1;
// The player's tank: destroyed at 5 s of the measured frames, back at 7 s.
constexpr int kLocalDeathFrame = kWarmUpFrames + 300;
constexpr int kLocalReviveFrame = kWarmUpFrames + 420;
// The right stick: pressed, dragged for this many frames, let go.
constexpr int kFireEveryFrames = 30;
constexpr int kFireDragFrames = 10;
constexpr float kDragUnits = 50.0f;

// What the client sends, kept in place: a device's socket buffer costs the
// frame no allocation either. The harness reads it between frames.
class BenchTransport final : public net::ITransport {
public:
    BenchTransport() { mSent.reserve(1 << 16); }
    void Connect(const std::string&, int) override {}
    void Connect(const std::vector<std::string>&, int) override {}
    bool Send(const uint8_t* data, int iLen) override {
        if (mSent.size() + static_cast<size_t>(iLen) > mSent.capacity()) return false;
        mSent.insert(mSent.end(), data, data + iLen);
        return true;
    }
    void Pump() override {}
    void Flush() override {}
    void Close() override {}
    void Abort(std::string_view) override {}
    bool IsConnected() const override { return true; }
    double ReceiveLateness() const override { return 0.0; }

    std::vector<uint8_t> mSent;
};

std::string Framed(GSProto::SCMessage& m) {
    std::string payload;
    proto::Encode(m, payload);
    const size_t len = payload.size() + 2;
    std::string out;
    out.push_back(static_cast<char>(len >> 8));
    out.push_back(static_cast<char>(len & 0xFF));
    return out + payload;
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

// The server's frames for every game frame, framed as the server sends them.
using Stream = std::vector<std::vector<std::string>>;

Stream MakeStream(int tanks, int bullets, int frames) {
    Stream s(static_cast<size_t>(frames));
    std::deque<int> live;
    for (int b = 0; b < bullets; ++b) live.push_back(1000 + b);
    int next = 1000 + bullets;
    double turnover = 0.0;
    int hits = 0;
    std::vector<int> deadUntil(static_cast<size_t>(tanks) + 1, -1);
    auto dead = [&](int h, int f) { return deadUntil[static_cast<size_t>(h)] > f; };
    auto relive = [&](std::vector<std::string>& out, int h) {
        GSProto::SCMessage m;
        m.set_icmd(GSProto::CMD_RELIVE);
        testsupport::FillBase(m.mutable_screlive()->mutable_playerinfo(), h, h == kLocalHandle ? "me" : "bot",
                              h == kLocalHandle ? 0.0f : static_cast<float>(h), 2.0f);
        out.push_back(Framed(m));
    };
    auto death = [&](std::vector<std::string>& out, int h, int killer, int f, int deadFrames) {
        GSProto::SCMessage m;
        m.set_icmd(GSProto::CMD_DEATH);
        m.mutable_scdeath()->set_entityhandle(h);
        m.mutable_scdeath()->set_killerhandle(killer);
        m.mutable_scdeath()->set_irelivetime(deadFrames / 60);
        out.push_back(Framed(m));
        deadUntil[static_cast<size_t>(h)] = f + deadFrames;
    };
    int victims = 0;
    for (int f = 0; f < frames; ++f) {
        auto& out = s[static_cast<size_t>(f)];
        for (int h = 1; h <= tanks; ++h) {
            if (deadUntil[static_cast<size_t>(h)] == f) relive(out, h);
        }
        for (int first = 2; first <= tanks; first += kTanksPerMessage) {
            GSProto::SCMessage replicate;
            replicate.set_icmd(GSProto::CMD_REPLICATE_MOVE);
            for (int h = first; h <= std::min(tanks, first + kTanksPerMessage - 1); ++h) {
                if (dead(h, f)) continue;
                auto* item = replicate.mutable_screplicatemove()->add_szmovelist();
                item->set_entityhandle(h);
                item->set_deltatime(1.0f / 60);
                testsupport::SetVec(item->mutable_pos(), static_cast<float>(h), 0.5f,
                                    1.0f + 0.01f * static_cast<float>(f % 100));
            }
            out.push_back(Framed(replicate));
        }
        for (size_t first = 0; first < live.size(); first += kBulletsPerMessage) {
            GSProto::SCMessage moves;
            moves.set_icmd(GSProto::CMD_BULLET_MOVE);
            for (size_t i = first; i < std::min(live.size(), first + kBulletsPerMessage); ++i) {
                testsupport::FillBullet(moves.mutable_scbulletmove()->add_szbulletlist(), live[i], 1,
                                        static_cast<float>(live[i] % 100), 0.5f, 15);
            }
            out.push_back(Framed(moves));
        }
        turnover += static_cast<double>(bullets) / kBulletLifeFrames;
        for (; turnover >= 1.0; turnover -= 1.0) {
            GSProto::SCMessage hit;
            hit.set_icmd(GSProto::CMD_BULLET_DISAPPEAR);
            auto* h = hit.mutable_scbulletdisappear()->add_szhitlist();
            h->set_entityhandle(live.front());
            // Walls, the player, and the others in turn.
            const int n = hits++ % (tanks + 1);
            h->set_targethandle(n);
            live.pop_front();
            out.push_back(Framed(hit));
            GSProto::SCMessage appear;
            appear.set_icmd(GSProto::CMD_BULLET_APPEAR);
            testsupport::FillBullet(appear.mutable_scbulletappear()->add_szbulletlist(), next, 0, 0, 0, 15);
            live.push_back(next++);
            out.push_back(Framed(appear));
        }
        const int deathEvery = std::max(1, kDeathFramesPerTank / tanks);
        if (f % deathEvery == deathEvery / 2 && tanks > 2) {
            const int h = 2 + victims++ % (tanks - 1);
            if (!dead(h, f)) death(out, h, h == tanks ? 2 : h + 1, f, kDeadFrames);
        }
        if (f == kLocalDeathFrame) death(out, kLocalHandle, 2, f, kLocalReviveFrame - kLocalDeathFrame);
    }
    return s;
}

// The two sticks, driven through the touch input as a player's thumbs.
class Thumbs {
public:
    bool Find() {
        for (int side = 0; side < 2; ++side) {
            engine::Ref<engine::GameObject> go = engine::GameObject::Find(side == 0 ? "LeftStick" : "RightStick");
            const std::optional<glm::vec2> at = go ? engine::UIAutomation::ScreenPointOf(*go) : std::nullopt;
            if (!at) return false;
            mCentre[side] = *at;
            engine::Ref<engine::UIRoot> root = go->GetComponentInParent<engine::UIRoot>();
            mPixelsPerUnit = root ? 1.0f / root->PixelSizeAdjustment() : 1.0f;
        }
        return true;
    }

    void Frame(int f) {
        const float a = 0.02f * static_cast<float>(f);
        const glm::vec2 drive = mCentre[0] + glm::vec2(std::cos(a), std::sin(a)) * kDragUnits * mPixelsPerUnit;
        engine::Input::InjectTouch(f == 0 ? engine::TouchAction::Down : engine::TouchAction::Move,
                                   f == 0 ? mCentre[0] : drive, 0);
        const int c = f % kFireEveryFrames;
        const float aim = 0.7f * static_cast<float>(f / kFireEveryFrames);
        const glm::vec2 pull = mCentre[1] + glm::vec2(std::cos(aim), std::sin(aim)) * kDragUnits * mPixelsPerUnit;
        if (c == 0) engine::Input::InjectTouch(engine::TouchAction::Down, mCentre[1], 1);
        else if (c < kFireDragFrames) engine::Input::InjectTouch(engine::TouchAction::Move, pull, 1);
        else if (c == kFireDragFrames) engine::Input::InjectTouch(engine::TouchAction::Up, pull, 1);
    }

private:
    glm::vec2 mCentre[2]{};
    float mPixelsPerUnit = 1.0f;
};

// The server's side of the player's moves: each one sent comes back
// acknowledged a few frames later.
class Acks {
public:
    // Reads what the client sent this frame (harness work, not timed).
    void Take(BenchTransport& link, int frame) {
        size_t at = 0;
        while (at + 2 <= link.mSent.size()) {
            const size_t len = (static_cast<size_t>(link.mSent[at]) << 8) | link.mSent[at + 1];
            if (len < 2 || at + len > link.mSent.size()) break;
            GSProto::CSMessage msg;
            if (msg.ParseFromArray(link.mSent.data() + at + 2, static_cast<int>(len - 2)) &&
                msg.icmd() == GSProto::CMD_MOVE) {
                for (const GSProto::MoveSave& m : msg.move().szmovelist()) {
                    ++mMoves;
                    if (m.bfire()) ++mShots;
                    GSProto::SCMessage ack;
                    ack.set_icmd(GSProto::CMD_MOVE);
                    ack.mutable_scmove()->set_backgood(true);
                    ack.mutable_scmove()->set_timestamp(m.timestamp());
                    mDue.push_back({frame + kAckDelayFrames, Framed(ack)});
                }
            }
            at += len;
        }
        link.mSent.clear();
    }
    // The acknowledgements due at `frame`, moved into `out` (not timed).
    void Due(int frame, std::vector<std::string>& out) {
        out.clear();
        while (!mDue.empty() && mDue.front().frame <= frame) {
            out.push_back(std::move(mDue.front().bytes));
            mDue.pop_front();
        }
    }
    long mMoves = 0, mShots = 0;

private:
    struct Pending {
        int frame;
        std::string bytes;
    };
    std::deque<Pending> mDue;
};

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void RunFrames(benchmark::State& state, bool paced) {
    const int tanks = static_cast<int>(state.range(0));
    const int bullets = static_cast<int>(state.range(1));
    const int measured = static_cast<int>(state.max_iterations);
    const Stream stream = MakeStream(tanks, bullets, kWarmUpFrames + measured);

    engine::Log::SetSinks({});
    net::NetworkManager::Reset();
    testsupport::ResetClientState();
    engine::Input::InstallFrameHook();
    auto transport = std::make_unique<BenchTransport>();
    BenchTransport& link = *transport;
    net::PBNetworkWrapper::SetTransport(std::move(transport));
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

    testsupport::JoinSpec spec{.handle = kLocalHandle, .uuid = "u"};
    for (int h = 2; h <= tanks; ++h) spec.others.push_back({.handle = h, .x = static_cast<float>(h)});
    auto join = testsupport::JoinReply(spec);
    for (int b = 0; b < bullets; ++b) {
        testsupport::FillBullet(join->mutable_scfastjoingame()->add_szbulletlist(), 1000 + b, 0,
                                static_cast<float>(b % 100), 0.5f, 15);
    }
    world::TankActorManager::mScJoinMsg = join;
    battle::CreatePlayersFromJoinReply();
    engine::Engine::Step(kFrameSeconds);

    Thumbs thumbs;
    if (!thumbs.Find()) {
        state.SkipWithError("the battle screen has no sticks");
        return;
    }
    Acks acks;
    std::vector<std::string> due;
    due.reserve(64);
    auto frameWork = [&](int frame) {
        thumbs.Frame(frame);
        for (const std::string& bytes : due) {
            net::PBNetworkWrapper::OnNetworkRcv(reinterpret_cast<const uint8_t*>(bytes.data()), 0,
                                                static_cast<int>(bytes.size()));
        }
    };
    int frame = 0;
    for (; frame < kWarmUpFrames; ++frame) {
        acks.Due(frame, due);
        for (const std::string& bytes : stream[static_cast<size_t>(frame)]) due.push_back(bytes);
        frameWork(frame);
        engine::Engine::Step(kFrameSeconds);
        acks.Take(link, frame);
    }

    long decode = 0, dispatch = 0, step = 0;
    std::vector<double> times;
    times.reserve(static_cast<size_t>(measured));
    gMarks = {};
    const long movesBefore = acks.mMoves, shotsBefore = acks.mShots;
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSeconds));
    Clock::time_point deadline = Clock::now();
    for (auto _ : state) {
        // Harness work first, outside the count and the clock.
        acks.Due(frame, due);
        for (const std::string& bytes : stream[static_cast<size_t>(frame)]) due.push_back(bytes);
        if (paced) {
            deadline += period;
            std::this_thread::sleep_until(deadline);
        }

        const double t0 = ThreadSeconds();
        const long a0 = Allocations();
        thumbs.Frame(frame);
        const long a1 = Allocations();
        for (size_t i = 0; i < due.size(); ++i) {
            const long before = Allocations();
            decoded = before;
            net::PBNetworkWrapper::OnNetworkRcv(reinterpret_cast<const uint8_t*>(due[i].data()), 0,
                                                static_cast<int>(due[i].size()));
            decode += decoded - before;
            dispatch += Allocations() - decoded;
        }
        const long before = Allocations();
        engine::Engine::Step(kFrameSeconds);
        const long after = Allocations();
        const double t1 = ThreadSeconds();
        step += (after - before) + (a1 - a0);

        state.SetIterationTime(t1 - t0);
        times.push_back(t1 - t0);
        acks.Take(link, frame);
        ++frame;
    }
    const long hud = gMarks.hudUpdate + gMarks.hudLate;
    const double frames = static_cast<double>(times.size());
    double sum = 0;
    for (double t : times) sum += t;
    std::sort(times.begin(), times.end());
    state.counters["frame_us"] = sum / frames * 1e6;
    state.counters["frame_us_p95"] = times[static_cast<size_t>(0.95 * (frames - 1))] * 1e6;
    state.counters["allocs_per_frame"] = static_cast<double>(decode + dispatch + step) / frames;
    state.counters["allocs_decode"] = static_cast<double>(decode) / frames;
    state.counters["allocs_dispatch"] = static_cast<double>(dispatch) / frames;
    state.counters["allocs_step"] = static_cast<double>(step - hud) / frames;
    state.counters["allocs_hud"] = static_cast<double>(hud) / frames;
    state.counters["bullets_live"] = static_cast<double>(world::TankActorManager::AllBullets().size());
    // What the player's tank did: moves sent a second and shells fired.
    state.counters["moves_per_s"] = static_cast<double>(acks.mMoves - movesBefore) / (frames * kFrameSeconds);
    state.counters["shots"] = static_cast<double>(acks.mShots - shotsBefore);
    testsupport::ResetClientState();
}

void BM_BattleFrame(benchmark::State& state) { RunFrames(state, true); }
void BM_BattleFrameBackToBack(benchmark::State& state) { RunFrames(state, false); }

// {tanks, bullets}. 10 tanks with 20 bullets in flight (5 shots a second)
// is a 10-tank match; the others load it.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({10, 20})
        ->Args({10, 100})
        ->Args({50, 100})
        ->Args({100, 100})
        ->Args({10, 500})
        ->Args({50, 500})
        ->Args({100, 500});
}

BENCHMARK(BM_BattleFrame)->Apply(Sizes)->Iterations(kPacedFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BattleFrameBackToBack)
    ->Apply(Sizes)
    ->Iterations(kBackToBackFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
