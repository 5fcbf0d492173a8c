// The local tank's worst frame: a rejection that replays 800 waiting moves,
// each with its push-out, in an arena of 200 colliders, against 800 frames
// of one ordinary move each (release of the acknowledged move, one new
// move with its push-out, the outgoing message built). The replay should
// cost no more than 1.1x the 800 single moves; BM_ReplayRatio measures both
// in the same run and reports the ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/math/rotation.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/sphere_collider.h"
#include "movement/move_predictor.h"
#include "movement/push_out.h"

using namespace engine;
using movement::MovePredictor;

namespace {

constexpr float kRadius = 0.75f;
constexpr float kDt = 1.0f / 60.0f;
constexpr int kColliders = 200;
constexpr int kMoves = 800;

// The tank as the controller drives it: its transform, the physics
// push-out, hull and gun nodes. Nothing is sent; the message is built.
class BenchBody : public movement::IMoveBody {
public:
    explicit BenchBody(Ref<GameObject> tank) : mTank(tank) {
        mHull = GameObject::Create("Hull", Ref<Transform>(&tank->GetTransform()));
        mGun = GameObject::Create("Gun", Ref<Transform>(&tank->GetTransform()));
    }
    Vector3 Position() const override { return mTank->GetTransform().Position(); }
    void SetPosition(Vector3 p) override { mTank->GetTransform().SetPosition(p); }
    void PushOut() override { SetPosition(movement::ApplyPushOut(*mTank, Position(), kRadius, mScratch)); }
    void SetRotaion(float a) override { mHull->GetTransform().SetRotation(HeadingRotation(a)); }
    void SetGunRotaion(float a) override { mGun->GetTransform().SetRotation(HeadingRotation(a)); }
    void SendMove(GSProto::CSMessage& msg) override { benchmark::DoNotOptimize(msg.ByteSizeLong()); }

private:
    Ref<GameObject> mTank, mHull, mGun;
    std::vector<Ref<Collider>> mScratch;
};

// 200 bricks, pillars and rocks on a 48 x 48 arena around the tank's
// circular path; the tank itself carries its capsule, as in a match.
struct World {
    Ref<GameObject> tank;
    std::unique_ptr<BenchBody> body;
    MovePredictor predictor;
    int step = 0;

    World() {
        Log::SetLevel(LogLevel::Error);  // the reuse of waiting moves is logged once
        Engine::Reset();
        Physics::Reset();
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> along(-24.0f, 24.0f);
        std::uniform_real_distribution<float> extent(0.5f, 2.0f);
        std::uniform_real_distribution<float> turn(0.0f, 90.0f);
        for (int i = 0; i < kColliders; ++i) {
            auto go = GameObject::Create("Obstacle");
            go->GetTransform().SetPosition({along(rng), 0.5f, along(rng)});
            switch (i % 4) {
                case 0: go->GetTransform().SetRotation(AngleAxis(turn(rng), kVector3Up)); [[fallthrough]];
                case 1: go->AddComponent<BoxCollider>(BoxCollider::Config{.size = {extent(rng), 1.0f, extent(rng)}}); break;
                case 2: go->AddComponent<SphereCollider>(SphereCollider::Config{.radius = extent(rng) * 0.5f}); break;
                default: go->AddComponent<CapsuleCollider>(CapsuleCollider::Config{.radius = 0.75f}); break;
            }
        }
        tank = GameObject::Create("Tank");
        tank->AddComponent<CapsuleCollider>(CapsuleCollider::Config{.center = {0, 1, 0}, .radius = kRadius});
        body = std::make_unique<BenchBody>(tank);
        predictor.CreateRecords();
        // 800 moves waiting: the server has not answered for 13 seconds.
        for (int i = 0; i < kMoves; ++i) Move();
    }

    // One frame with input along a slowly turning direction (a circle of
    // about 8.5 units), so pushes happen all along the path.
    void Move() {
        const float a = static_cast<float>(step++ % kMoves) * 2.0f * kPi / kMoves;
        predictor.SetTankMove({std::cos(a), std::sin(a)});
        predictor.LocalStep(kDt, *body);
    }

    // The worst frame: a rejection matching no kept move replays all 800,
    // then the frame's own move.
    void RejectedFrame() {
        auto ack = std::make_shared<GSProto::CMD_MOVE_SC>();
        ack->set_backgood(false);
        ack->set_timestamp(-1.0f);
        auto* p = ack->mutable_serverpos();
        p->set_x(8.5f);
        p->set_y(0.0f);
        p->set_z(0.0f);
        predictor.SetServerMove(ack);
        Move();
    }

    // An ordinary frame: the oldest move is acknowledged, one new move made.
    void AckedFrame() {
        auto ack = std::make_shared<GSProto::CMD_MOVE_SC>();
        ack->set_backgood(true);
        ack->set_timestamp(predictor.Moves().Waiting(0).saveData.timestamp());
        predictor.SetServerMove(ack);
        Move();
    }
};

void BM_ReplayWorstFrame(benchmark::State& state) {
    World w;
    for (auto _ : state) w.RejectedFrame();
    state.SetLabel("800 replayed moves + 1 new, 200 colliders");
}
BENCHMARK(BM_ReplayWorstFrame)->Unit(benchmark::kMicrosecond);

void BM_SingleMoves800(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        for (int i = 0; i < kMoves; ++i) w.AckedFrame();
    }
    state.SetLabel("800 frames of one move each, 200 colliders");
}
BENCHMARK(BM_SingleMoves800)->Unit(benchmark::kMicrosecond);

// Both in the same run and world, interleaved, so machine noise hits them
// alike.
void BM_ReplayRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    World w;
    Clock::duration replayTime{}, singleTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        w.RejectedFrame();
        const auto t1 = Clock::now();
        for (int i = 0; i < kMoves; ++i) w.AckedFrame();
        const auto t2 = Clock::now();
        replayTime += t1 - t0;
        singleTime += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const double replayUs = std::chrono::duration<double, std::micro>(replayTime).count() / n;
    const double singleUs = std::chrono::duration<double, std::micro>(singleTime).count() / n;
    state.counters["replay_us"] = replayUs;
    state.counters["single800_us"] = singleUs;
    state.counters["ratio"] = replayUs / singleUs;
    std::printf("worst frame %.1f us, 800 single moves %.1f us, ratio %.3f (goal <= 1.1)\n", replayUs, singleUs,
                replayUs / singleUs);
}
BENCHMARK(BM_ReplayRatio)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
