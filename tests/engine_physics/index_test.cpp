// The spatial index: colliders follow their transforms, queries stay local,
// and the index answers as testing every collider would.

#include <algorithm>
#include <random>

#include "physics_fixture.h"

namespace enginetest {

using namespace engine;

using enginetest::PhysicsTest;

namespace {

using Index = PhysicsTest;
using Strings = std::vector<std::string>;

// The answer without the index: every collider of the loaded scenes,
// tested as it stands.
std::vector<Collider*> BruteForce(Vector3 centre, float radius) {
    // Reduced to raw pointers and sorted by instance id, the result can be compared element by
    // element with the index's answer.
    std::vector<Collider*> out;
    for (const auto& c : Object::FindObjectsOfType<Collider>()) {
        // Both conditions are needed, since a disabled collider can still overlap geometrically
        // but must not be expected.
        if (c->IsActiveAndEnabled() && c->OverlapsSphere(centre, radius)) out.push_back(c.Get());
    }
    std::sort(out.begin(), out.end(),
              [](auto* a, auto* b) { return a->InstanceId() < b->InstanceId(); });
    return out;
}

// Deliberately left unsorted: comparing it with BruteForce then checks the order of the results as
// well as their content.
std::vector<Collider*> Indexed(Vector3 centre, float radius) {
    std::vector<Collider*> out;
    for (const auto& c : Physics::OverlapSphere(centre, radius)) out.push_back(c.Get());
    return out;
}

}  // namespace

TEST_F(Index, MovedCollidersAreFoundAtTheirNewPlaceOnly) {
    auto tank = Place("tank", {0, 0, 0});
    tank->AddComponent<CapsuleCollider>();
    auto turret = GameObject::Create("turret", Ref<Transform>(&tank->GetTransform()));
    turret->GetTransform().SetLocalPosition({0, 0, 1});
    turret->AddComponent<SphereCollider>(SphereCollider::Config{.radius = 0.25f});
    ASSERT_EQ(Hits({0, 0, 0}, 1.0f), (Strings{"tank", "turret"}));

    tank->GetTransform().SetPosition({20, 0, 0});  // the child goes with it
    EXPECT_TRUE(Hits({0, 0, 0}, 1.0f).empty());
    EXPECT_EQ(Hits({20, 0, 0}, 1.0f), (Strings{"tank", "turret"}));

    tank->GetTransform().SetEulerAngles({0, 90, 0});  // turret now at +x
    // The turn takes the turret's local +Z to world +X, so it sits at 20 + 1 = 21. The small
    // radius keeps the tank's own capsule out of the answer.
    EXPECT_EQ(Hits({21, 0, 0}, 0.3f), Strings{"turret"});
    EXPECT_TRUE(Hits({20, 0, 1}, 0.3f).empty());

    auto other = Place("other", {-30, 0, 0});
    turret->GetTransform().SetParent(Ref<Transform>(&other->GetTransform()),
                                     ReparentMode::KeepLocal);
    // KeepLocal carries the local offset (0, 0, 1) over to the new parent at x = -30.
    EXPECT_EQ(Hits({-30, 0, 1}, 0.3f), Strings{"turret"});
    other->GetTransform().SetLocalScale({8, 8, 8});  // radius 2, centre 8 along z
    // The scaled sphere spans z from 6 to 10, and the probe starts at 10.9 - 1 = 9.9, so they
    // overlap by 0.1. An index that moved the centre but kept the old radius would miss it.
    EXPECT_EQ(Hits({-30, 0, 10.9f}, 1.0f), Strings{"turret"});
    EXPECT_TRUE(Hits({-30, 0, 1}, 0.3f).empty());

    // Shape values move it as well.
    tank->GetTransform().SetEulerAngles({0, 0, 0});
    auto capsule = tank->GetComponent<CapsuleCollider>();
    capsule->SetCenter({0, 0, 10});
    // The centre is local to the tank at x = 20, so the capsule must be found at z = 10 although
    // the transform did not move.
    EXPECT_EQ(Hits({20, 0, 10}, 0.1f), Strings{"tank"});
    capsule->SetDirection(CapsuleCollider::kDirectionZ);
    capsule->SetHeight(20.0f);
    // A height of 20 along Z around z = 10 reaches from 0 to 20, which covers the probe at 19.4.
    // It checks that the index follows both the direction and the height.
    EXPECT_EQ(Hits({20, 0, 19.4f}, 0.1f), Strings{"tank"});
}

// A move of a tree it found without colliders skips the walk next time:
// colliders that join the tree later, on a node or below one, still move.
TEST_F(Index, CollidersThatJoinAnEmptyTreeMoveWithIt) {
    auto root = Place("root", {0, 0, 0});
    auto arm = GameObject::Create("arm", Ref<Transform>(&root->GetTransform()));
    root->GetTransform().SetPosition({1, 0, 0});  // walked: nothing there
    root->GetTransform().SetPosition({2, 0, 0});

    // The tree was already found empty, so adding this collider has to make the next move of the
    // root walk down to the arm again.
    arm->AddComponent<SphereCollider>(SphereCollider::Config{.radius = 0.25f});
    root->GetTransform().SetPosition({10, 0, 0});
    EXPECT_EQ(Hits({10, 0, 0}, 0.5f), Strings{"arm"});

    auto hand = Place("hand", {0, 0, 0});
    hand->AddComponent<SphereCollider>(SphereCollider::Config{.radius = 0.25f});
    // This time the empty mark lies on a branch below a root that already has a collider, so it
    // has to be cleared at the branch and not just at the top.
    auto empty = GameObject::Create("empty", Ref<Transform>(&root->GetTransform()));
    empty->GetTransform().SetLocalPosition({0, 0, 5});  // walked: nothing there
    // The hand arrives with its collider already made, so here the change of parent, not the
    // adding of a component, must end the skipping. Its local position is zero, which puts it on
    // the empty node, 5 along Z from the root.
    hand->GetTransform().SetParent(Ref<Transform>(&empty->GetTransform()), ReparentMode::KeepLocal);
    root->GetTransform().SetPosition({20, 0, 0});
    EXPECT_EQ(Hits({20, 0, 0}, 0.5f), Strings{"arm"});
    EXPECT_EQ(Hits({20, 0, 5}, 0.5f), Strings{"hand"});

    // Gone again, its old place is empty and the tree moves without it.
    hand->SetActive(false);
    root->GetTransform().SetPosition({30, 0, 0});
    // Checks that an inactive collider leaves no entry at the last place where it was indexed.
    EXPECT_TRUE(Hits({20, 0, 5}, 0.5f).empty());
    EXPECT_TRUE(Hits({30, 0, 5}, 0.5f).empty());
    EXPECT_EQ(Hits({30, 0, 0}, 0.5f), Strings{"arm"});
}

TEST_F(Index, QueriesLookOnlyAtNearbyColliders) {
    // 1,600 spheres two units apart over an 80 x 80 arena, and a ground.
    for (int x = 0; x < 40; ++x) {
        for (int z = 0; z < 40; ++z) {
            Place("s", {static_cast<float>(x) * 2.0f, 0, static_cast<float>(z) * 2.0f})
                ->AddComponent<SphereCollider>();
        }
    }
    Place("ground", {40, -1, 40})
        ->AddComponent<BoxCollider>(BoxCollider::Config{.size = {100, 1, 100}});
    // The four neighbours are 2 away and their surfaces exactly 1.5 from the centre, so touching
    // counts as a hit. The diagonal ones, about 2.83 away, stay out. The ground's top is at y =
    // -0.5, within reach.
    EXPECT_EQ(Physics::OverlapSphere({40, 0, 40}, 1.5f).size(),
              6u);  // 5 spheres (4 touching) and the ground
    const auto stats = Physics::Stats();
    EXPECT_EQ(stats.colliders, 1601u);
    // The ground spans far too many cells to be listed in each, so it is counted as large instead.
    EXPECT_EQ(stats.largeColliders, 1u);
    // Read straight after the query, since the figure describes the last one. Testing everything
    // would give 1601; the bound leaves room for candidates from nearby cells that turn out not to
    // overlap.
    EXPECT_LE(stats.lastQueryTested, 30u);
}

TEST_F(Index, AgreesWithTestingEveryColliderOnARandomScene) {
    // A fixed seed lets a failing scene be repeated. The standard fixes the generator's output but
    // not that of the distributions, so another standard library may build a different scene.
    std::mt19937 rng(20240517);
    auto uniform = [&rng](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    // Gives 0 to n - 1, so n must be at least 1.
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto randomPoint = [&] { return Vector3{uniform(-60, 60), uniform(-3, 3), uniform(-60, 60)}; };

    // Small cells, so many colliders span several and some count as large.
    Physics::Configure({.cellSize = 2.0f, .maxCellsPerCollider = 16});
    std::vector<Ref<GameObject>> objects;
    for (int i = 0; i < 400; ++i) {
        Ref<Transform> parent;
        // The empty check comes first because pick(0) would ask for a number between 0 and -1.
        // After that about one object in four gets an earlier one as its parent, which makes deep
        // trees possible.
        if (!objects.empty() && pick(4) == 0)
            parent =
                Ref<Transform>(&objects[static_cast<size_t>(pick(static_cast<int>(objects.size())))]
                                    ->GetTransform());
        auto go = GameObject::Create("o", parent);
        // Position and angles are set in world space, so parents do not pull the scene out of the
        // query area, but the local scales multiply down the tree.
        go->GetTransform().SetPosition(randomPoint());
        go->GetTransform().SetEulerAngles({uniform(0, 360), uniform(0, 360), uniform(0, 360)});
        go->GetTransform().SetLocalScale({uniform(0.3f, 2), uniform(0.3f, 2), uniform(0.3f, 2)});
        switch (pick(3)) {
            case 0:
                go->AddComponent<BoxCollider>(BoxCollider::Config{
                    .center = {uniform(-1, 1), 0, uniform(-1, 1)},
                    .size = {uniform(0.1f, 6), uniform(0.1f, 3), uniform(0.1f, 6)}});
                break;
            case 1:
                go->AddComponent<SphereCollider>(SphereCollider::Config{
                    .center = {0, uniform(-1, 1), 0}, .radius = uniform(0.1f, 3)});
                break;
            default:
                // A height near 0 can be less than twice the radius, so capsules too short for
                // their own caps are compared too.
                go->AddComponent<CapsuleCollider>(
                    CapsuleCollider::Config{.radius = uniform(0.1f, 1.5f),
                                            .height = uniform(0, 8),
                                            .direction = pick(3),
                                            .isTrigger = pick(2) == 0});
                break;
        }
        // Looking up the base type finds whichever of the three shapes was added.
        if (pick(10) == 0) go->GetComponent<Collider>()->SetEnabled(false);
        objects.push_back(go);
    }

    auto compare = [&](const char* phase) {
        int nonEmpty = 0;
        for (int q = 0; q < 300; ++q) {
            const Vector3 centre = randomPoint();
            const float radius = uniform(0, 4);
            const auto expected = BruteForce(centre, radius);
            nonEmpty += expected.empty() ? 0 : 1;
            // A failed ASSERT leaves only this lambda, not the test, so later phases still run.
            // The query number helps to find the case again.
            ASSERT_EQ(Indexed(centre, radius), expected) << phase << " query " << q;
        }
        // Two empty answers always agree, so more than 30 of the 300 queries must find something
        // for the phase to count.
        EXPECT_GT(nonEmpty, 30) << phase;  // the scene is dense enough to mean something
    };
    compare("built");

    // Move, turn, deactivate, enable and destroy some, then ask again.
    for (int step = 0; step < 200; ++step) {
        auto& go = objects[static_cast<size_t>(pick(static_cast<int>(objects.size())))];
        // Destroying an object takes its children along, so an entry may have gone without having
        // been picked itself. Such a step changes nothing.
        if (!go) continue;
        switch (pick(6)) {
            case 0:
                go->GetTransform().SetPosition(randomPoint());
                break;
            case 1:
                go->GetTransform().SetEulerAngles({0, uniform(0, 360), 0});
                break;
            case 2:
                go->SetActive(!go->ActiveSelf());
                break;
            case 3:
                go->GetComponent<Collider>()->SetEnabled(!go->GetComponent<Collider>()->Enabled());
                break;
            case 4:
                go->GetTransform().SetLocalScale({uniform(0.3f, 3), 1, uniform(0.3f, 3)});
                break;
            default:
                // Reached for one value in six and then taken one time in four, about 8 of the 200
                // steps, so that most of the scene survives.
                if (pick(4) == 0) Object::Destroy(go);
                break;
        }
        // True at steps 49, 99, 149 and 199, so changes of several kinds pile up between
        // comparisons.
        if (step % 50 == 49) compare("changed");
    }
    // The step releases the destroyed objects, and the comparison after it checks that the index
    // kept nothing of them.
    Engine::Step(0.02);
    compare("after release");
}

TEST_F(Index, EngineResetEmptiesIt) {
    Place("a", {0, 0, 0})->AddComponent<BoxCollider>();
    Place("b", {0, 0, 0})->AddComponent<SphereCollider>();
    ASSERT_EQ(Physics::Stats().colliders, 2u);
    Engine::Reset();
    EXPECT_EQ(Physics::Stats().colliders, 0u);
    // The cells must go as well as the colliders, or emptied cells would pile up over repeated
    // resets.
    EXPECT_EQ(Physics::Stats().cells, 0u);
    EXPECT_TRUE(Hits({0, 0, 0}, 1.0f).empty());
}

TEST_F(Index, ReconfiguringKeepsTheColliders) {
    Place("a", {0, 0, 0})->AddComponent<BoxCollider>(BoxCollider::Config{.size = {30, 1, 30}});
    Place("b", {5, 0, 5})->AddComponent<SphereCollider>();
    ASSERT_EQ(Hits({5, 0, 5}, 1.0f), (Strings{"a", "b"}));
    Physics::Configure({.cellSize = 1.0f, .maxCellsPerCollider = 4});
    // The box covers about 30 by 30 cells of size 1, far over the limit of 4, while the sphere
    // still fits. New settings must therefore sort existing colliders afresh.
    EXPECT_EQ(Physics::Stats().largeColliders, 1u);
    EXPECT_EQ(Hits({5, 0, 5}, 1.0f), (Strings{"a", "b"}));
    Physics::Reset();
    // Unlike Engine::Reset, this puts the settings back and keeps the colliders: the box is no
    // longer large, yet both are still found.
    EXPECT_EQ(Physics::Stats().largeColliders, 0u);
    EXPECT_EQ(Hits({5, 0, 5}, 1.0f), (Strings{"a", "b"}));
}

// Colliders too far apart for one flat grid, crowded cells and a collider
// that travels out and back: found where they are, and nothing stays behind.
TEST_F(Index, FarApartAndCrowdedCollidersAreFound) {
    for (int i = 0; i < 8; ++i) Place("crowd" + std::to_string(i), {0.5f, 0, 0.5f})->AddComponent<SphereCollider>();
    auto far = Place("far", {1.0e6f, 0, -1.0e6f});
    far->AddComponent<SphereCollider>();
    auto traveller = Place("traveller", {10, 0, 10});
    traveller->AddComponent<SphereCollider>();

    EXPECT_EQ(Hits({0.5f, 0, 0.5f}, 0.1f).size(), 8u);
    EXPECT_EQ(Hits({1.0e6f, 0, -1.0e6f}, 1.0f), Strings{"far"});
    // The last stop is the starting point, so the traveller also has to be found in a place it has
    // left before.
    for (Vector3 at : {Vector3{-5.0e5f, 0, 3.0e5f}, Vector3{400, 0, -300}, Vector3{10, 0, 10}}) {
        traveller->GetTransform().SetPosition(at);
        EXPECT_EQ(Hits(at, 1.0f), Strings{"traveller"}) << at.x;
    }
    EXPECT_TRUE(Hits({400, 0, -300}, 1.0f).empty());

    // Takes one collider out of the middle of a crowded cell; the other seven must remain.
    Object::Destroy(Ref<GameObject>(GameObject::Find("crowd3")));
    Engine::Step(0.02);
    EXPECT_EQ(Hits({0.5f, 0, 0.5f}, 0.1f).size(), 7u);
    Engine::Reset();
    EXPECT_EQ(Physics::Stats().cells, 0u);
}

}  // namespace enginetest
