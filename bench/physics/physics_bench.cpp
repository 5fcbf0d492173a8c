// OverlapSphere over arenas that grow with their collider count (one
// collider per 16 square units), queried with a tank-sized sphere. With the
// grid the cost per query should stay nearly flat; the brute-force figures
// show what it saves.

#include <benchmark/benchmark.h>

#include <glm/vec2.hpp>

#include <time.h>

#include <algorithm>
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

// The query points of every arena, as fractions of its side: each size
// answers the same queries, at the same places relative to its arena.
const std::vector<glm::vec2>& ProbeFractions() {
    static const std::vector<glm::vec2> fractions = [] {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<glm::vec2> out(1024);
        for (glm::vec2& f : out) f = {unit(rng), unit(rng)};
        return out;
    }();
    return fractions;
}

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
    for (const glm::vec2& f : ProbeFractions()) arena.probes.push_back({f.x * arena.side, 0.0f, f.y * arena.side});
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
// time at 100 (1 is flat), both in this one benchmark, with the same
// queries. The two sizes take turns: each round builds the arena of 100
// and times a few blocks of queries, then the arena of 10,000 and times as
// many, so a burst of some other process on this core, or a lucky heap
// layout of one build, reaches both sizes alike. Blocks are timed in the
// thread's CPU time, which a preemption does not stretch; each size keeps
// the median of all its blocks.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_OverlapGrowth(benchmark::State& state) {
    constexpr int kRounds = 7;
    constexpr int kBlocksPerRound = 9;
    constexpr int kPerBlock = 1 << 12;
    std::vector<Ref<Collider>> results;
    auto blocks = [&](const Arena& arena, std::vector<double>& into) {
        for (int i = 0; i < kPerBlock; ++i) Physics::OverlapSphereNonAlloc(arena.probes[i & 1023], kTankRadius, results);
        int probe = 0;
        for (int b = 0; b < kBlocksPerRound; ++b) {
            const double t0 = ThreadSeconds();
            for (int i = 0; i < kPerBlock; ++i) {
                Physics::OverlapSphereNonAlloc(arena.probes[probe++ & 1023], kTankRadius, results);
                benchmark::DoNotOptimize(results.data());
            }
            into.push_back((ThreadSeconds() - t0) / kPerBlock);
        }
    };
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    double small = 0, large = 0;
    for (auto _ : state) {
        std::vector<double> at100, at10000;
        for (int r = 0; r < kRounds; ++r) {
            blocks(BuildArena(100), at100);
            blocks(BuildArena(10000), at10000);
        }
        small += median(at100);
        large += median(at10000);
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
