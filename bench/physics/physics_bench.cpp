// OverlapSphere over arenas that grow with their collider count (one
// collider per 16 square units), queried with a tank-sized sphere. With the
// grid the cost per query should stay nearly flat; the brute-force figures
// show what it saves.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/sphere_collider.h"

using namespace engine;

namespace {

constexpr float kAreaPerCollider = 16.0f;
constexpr float kTankRadius = 1.0f;

struct Arena {
    float side = 0.0f;
    std::vector<Vector3> probes;
    std::vector<Ref<Collider>> colliders;
};

Arena BuildArena(int count) {
    Engine::Reset();
    Physics::Reset();
    Arena arena;
    arena.side = std::sqrt(static_cast<float>(count) * kAreaPerCollider);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> along(0.0f, arena.side);
    std::uniform_real_distribution<float> extent(0.5f, 2.0f);
    std::uniform_real_distribution<float> turn(0.0f, 360.0f);
    for (int i = 0; i < count; ++i) {
        auto go = GameObject::Create("piece");
        go->GetTransform().SetPosition({along(rng), 0.0f, along(rng)});
        switch (i % 4) {
            case 0:
                go->GetTransform().SetEulerAngles({0.0f, turn(rng), 0.0f});
                [[fallthrough]];
            case 1:
                arena.colliders.push_back(go->AddComponent<BoxCollider>(
                    BoxCollider::Config{.size = {extent(rng), 2.0f, extent(rng)}}));
                break;
            case 2:
                arena.colliders.push_back(go->AddComponent<SphereCollider>(
                    SphereCollider::Config{.radius = extent(rng) * 0.5f}));
                break;
            default:
                arena.colliders.push_back(go->AddComponent<CapsuleCollider>(CapsuleCollider::Config{
                    .radius = 0.5f, .height = extent(rng) * 2.0f, .direction = i % 3}));
                break;
        }
    }
    // The same queries at every size: the same points of the arena, scaled
    // to its side, asked in the same order.
    std::mt19937 probeRng(11);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    for (int i = 0; i < 1024; ++i)
        arena.probes.push_back({fraction(probeRng) * arena.side, 0.0f, fraction(probeRng) * arena.side});
    return arena;
}

void BM_OverlapSphere(benchmark::State& state) {
    Arena arena = BuildArena(static_cast<int>(state.range(0)));
    std::vector<Ref<Collider>> results;
    size_t i = 0;
    size_t found = 0;
    for (auto _ : state) {
        found += Physics::OverlapSphereNonAlloc(arena.probes[i++ & 1023], kTankRadius, results);
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["hits/query"] =
        benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
    state.counters["tested/query"] = static_cast<double>(Physics::Stats().lastQueryTested);
}

// A replay: the tank moves a little, then asks, as each replayed move does.
void BM_MoveThenOverlap(benchmark::State& state) {
    Arena arena = BuildArena(static_cast<int>(state.range(0)));
    auto tank = GameObject::Create("tank");
    tank->AddComponent<CapsuleCollider>(CapsuleCollider::Config{.radius = kTankRadius});
    std::vector<Ref<Collider>> results;
    size_t i = 0;
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.05f;
        const Vector3 at =
            arena.probes[(i++ / 64) & 1023] + Vector3{std::cos(t), 0.0f, std::sin(t)};
        tank->GetTransform().SetPosition(at);
        Physics::OverlapSphereNonAlloc(at, kTankRadius, results);
        benchmark::DoNotOptimize(results.data());
    }
}

void BM_BruteForce(benchmark::State& state) {
    Arena arena = BuildArena(static_cast<int>(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        const Vector3 at = arena.probes[i++ & 1023];
        size_t hits = 0;
        for (const auto& c : arena.colliders) hits += c->OverlapsSphere(at, kTankRadius) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}

// overlap_10000_over_100: the time of a query at 10,000 colliders over the
// time at 100 (1 is flat), both measured in the same run. Each size runs
// its queries in short blocks and keeps the median block: a burst of some
// other process on this core then lands in a few blocks of one size and
// moves neither figure, where a total would charge it all to that size.
void BM_OverlapGrowth(benchmark::State& state) {
    constexpr int kBlocks = 63;
    constexpr int kPerBlock = 1 << 12;
    std::vector<Ref<Collider>> results;
    std::vector<double> blocks(kBlocks);
    auto time = [&](int count) {
        Arena arena = BuildArena(count);
        for (int i = 0; i < 4096; ++i) Physics::OverlapSphereNonAlloc(arena.probes[i & 1023], kTankRadius, results);
        int probe = 0;
        for (double& block : blocks) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kPerBlock; ++i) {
                Physics::OverlapSphereNonAlloc(arena.probes[probe++ & 1023], kTankRadius, results);
                benchmark::DoNotOptimize(results.data());
            }
            block = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        std::nth_element(blocks.begin(), blocks.begin() + kBlocks / 2, blocks.end());
        return blocks[kBlocks / 2] / kPerBlock;
    };
    double small = 0, large = 0;
    for (auto _ : state) {
        small += time(100);
        large += time(10000);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ns_at_100"] = small / n * 1e9;
    state.counters["ns_at_10000"] = large / n * 1e9;
    state.counters["overlap_10000_over_100"] = large / small;
}

}  // namespace

BENCHMARK(BM_OverlapGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OverlapSphere)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_MoveThenOverlap)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_BruteForce)->Arg(100)->Arg(1000)->Arg(10000);

BENCHMARK_MAIN();
