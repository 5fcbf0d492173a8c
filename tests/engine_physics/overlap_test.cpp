// What OverlapSphere reports: exact shapes, which colliders count, order.

#include <cmath>
#include <functional>
#include <limits>

#include "physics_fixture.h"

namespace enginetest {

using namespace engine;

using enginetest::PhysicsTest;

namespace {

using Overlap = PhysicsTest;
using Strings = std::vector<std::string>;

// One row of the table in ExactShapeTests: a shape to build, a query sphere and whether they
// should overlap.
struct ShapeCase {
    const char* what;
    std::function<void()> build;  // makes one object named "shape"
    Vector3 centre;
    float radius;
    bool hit;
};

// The size is in the object's own axes, so the angles turn the box about its centre at the given
// position.
void Box(Vector3 position, Vector3 euler, Vector3 size) {
    auto go = GameObject::Create("shape");
    go->GetTransform().SetPosition(position);
    go->GetTransform().SetEulerAngles(euler);
    go->AddComponent<BoxCollider>(BoxCollider::Config{.size = size});
}

// Scaled 4 along x, then turned 90 degrees about y.
void LongBox() {
    // The long side ends up spanning z from -2 to 2, while x spans only -0.5 to 0.5. A probe of
    // radius 0.6 at z = 2.5 is 0.5 away and hits; at x = 2.5 it is 2 away and misses.
    auto go = GameObject::Create("shape");
    go->GetTransform().SetLocalScale({4, 1, 1});
    go->GetTransform().SetEulerAngles({0, 90, 0});
    go->AddComponent<BoxCollider>();
}

}  // namespace

TEST_F(Overlap, ExactShapeTests) {
    const Vector3 none{0.0f, 0.0f, 0.0f};
    // About 0.707, how far a corner of the unit box reaches along x once it is turned by 45
    // degrees.
    const float diag = 0.5f * std::sqrt(2.0f);  // half diagonal of a unit square
    const std::vector<ShapeCase> cases = {
        {"box face in reach",
         [&] {
             // The near face is at x = 2 and the probe reaches exactly 1 + 1 = 2, so touching
             // counts as a hit.
             Box({3, 0, 0}, none, {2, 2, 2});
         },
         {1.0f, 0, 0},
         1.0f,
         true},
        {"box face out of reach",
         [&] {
             Box({3, 0, 0}, none, {2, 2, 2});
         },
         {0.9f, 0, 0},
         1.0f,
         false},
        {"box corner: within reach on each axis, not in distance",
         [&] {
             // The corner at (1, 1) is 0.8 away on each axis but sqrt(1.28), about 1.13, in a
             // straight line, more than the radius of 1.
             Box({2, 0, 2}, none, {2, 2, 2});
         },
         {0.2f, 0, 0.2f},
         1.0f,
         false},
        // Turned 45 degrees: its corner points along x, its flat side faces the diagonal.
        {"turned box corner in reach",
         [&] {
             Box({0, 0, 0}, {0, 45, 0}, {1, 1, 1});
         },
         {diag + 0.95f, 0, 0},
         1.0f,
         true},
        {"turned box inside its bounds only",
         [&] {
             // The probe is at about 0.866 on both axes and reaches back to 0.566, inside the
             // turned box's bounds of 0.707. Along the diagonal it is 1.22 out, though, while the
             // flat side is at 0.5, so the gap of 0.72 exceeds 0.3.
             Box({0, 0, 0}, {0, 45, 0}, {1, 1, 1});
         },
         {diag * 0.8f + 0.3f, 0, diag * 0.8f + 0.3f},
         0.3f,
         false},
        {"turned, scaled box: long side now along z", LongBox, {0, 0, 2.5f}, 0.6f, true},
        {"turned, scaled box: short along x", LongBox, {2.5f, 0, 0}, 0.6f, false},
        {"sphere in reach",
         [] {
             GameObject::Create("shape")->AddComponent<SphereCollider>(
                 SphereCollider::Config{.radius = 1.0f});
         },
         {1.9f, 0, 0},
         1.0f,
         true},
        {"sphere out of reach",
         [] {
             GameObject::Create("shape")->AddComponent<SphereCollider>(
                 SphereCollider::Config{.radius = 1.0f});
         },
         {2.1f, 0, 0},
         1.0f,
         false},
        {"sphere with centre offset and scale",
         [] {
             auto go = GameObject::Create("shape");
             // The factor of 3 on y enlarges the whole sphere, radius 0.5 * 3 = 1.5, so its
             // surface is 0.9 from the probe at z = 2.4. Scaling by z's own factor would leave 1.9
             // and miss.
             go->GetTransform().SetLocalScale({1, 3, 1});
             go->AddComponent<SphereCollider>(
                 SphereCollider::Config{.center = {2, 0, 0}, .radius = 0.5f});
         },
         {2, 0, 2.4f},
         1.0f,
         true},
        {"capsule along x, near its end",
         [] {
             // The height includes the round caps: 4 puts the tip at x = 2, which is 0.9 from the
             // probe.
             GameObject::Create("shape")->AddComponent<CapsuleCollider>(CapsuleCollider::Config{
                 .radius = 0.5f, .height = 4.0f, .direction = CapsuleCollider::kDirectionX});
         },
         {2.9f, 0, 0},
         1.0f,
         true},
        {"capsule along x, past its end",
         [] {
             GameObject::Create("shape")->AddComponent<CapsuleCollider>(CapsuleCollider::Config{
                 .radius = 0.5f, .height = 4.0f, .direction = CapsuleCollider::kDirectionX});
         },
         {3.1f, 0, 0},
         1.0f,
         false},
        {"capsule along x, beside its middle",
         [] {
             // At x = 1 the probe is beside the straight part, which runs from -1.5 to 1.5, so the
             // side lies at z = 0.5 and the gap is 0.9.
             GameObject::Create("shape")->AddComponent<CapsuleCollider>(CapsuleCollider::Config{
                 .radius = 0.5f, .height = 4.0f, .direction = CapsuleCollider::kDirectionX});
         },
         {1.0f, 0, 1.4f},
         1.0f,
         true},
        {"capsule along x, clear of its side",
         [] {
             GameObject::Create("shape")->AddComponent<CapsuleCollider>(CapsuleCollider::Config{
                 .radius = 0.5f, .height = 4.0f, .direction = CapsuleCollider::kDirectionX});
         },
         {1.0f, 0, 1.6f},
         1.0f,
         false},
        {"upright capsule (y), the tank's kind",
         [] {
             // Height and direction are left at their defaults. The capsule's centre alone is
             // about 1.96 from the probe, so a radius of 1 leaves less than 1 whatever the height.
             GameObject::Create("shape")->AddComponent<CapsuleCollider>(
                 CapsuleCollider::Config{.radius = 1.0f});
         },
         {1.9f, 0.5f, 0},
         1.0f,
         true},
        {"a collider above the sphere's height band",
         [&] {
             // The underside is at 3.2 - 0.5 = 2.7, above the probe's top at 2. The next case has
             // it at 2.4, under a top of 2.5.
             Box({0, 3.2f, 0}, none, {1, 1, 1});
         },
         {0, 0, 0},
         2.0f,
         false},
        {"the same collider just within the band",
         [&] {
             Box({0, 2.9f, 0}, none, {1, 1, 1});
         },
         {0, 0, 0},
         2.5f,
         true},
    };
    for (const auto& c : cases) {
        // Clears the previous case's object; all of them are named "shape" and would otherwise be
        // mixed up in the hits.
        Engine::Reset();
        c.build();
        EXPECT_EQ(Hits(c.centre, c.radius), c.hit ? Strings{"shape"} : Strings{}) << c.what;
    }
}

TEST_F(Overlap, OnlyEnabledCollidersOnActiveObjectsCount) {
    auto root = Place("root", {0, 0, 0});
    auto child = GameObject::Create("child", Ref<Transform>(&root->GetTransform()));
    auto childBox = child->AddComponent<BoxCollider>();
    auto own = Place("own", {0.5f, 0, 0})->AddComponent<SphereCollider>();
    auto extra = Place("extra", {-0.5f, 0, 0})->AddComponent<SphereCollider>();
    ASSERT_EQ(Hits({0, 0, 0}, 1.0f), (Strings{"child", "own", "extra"}));

    own->SetEnabled(false);
    root->SetActive(false);
    // Two different causes hide two colliders: one is disabled itself, the other sits below an
    // inactive parent.
    EXPECT_EQ(Hits({0, 0, 0}, 1.0f), Strings{"extra"});

    own->SetEnabled(true);
    root->SetActive(true);
    // Coming back does not move a collider to the end: the order still follows creation.
    EXPECT_EQ(Hits({0, 0, 0}, 1.0f), (Strings{"child", "own", "extra"}));

    Object::Destroy(extra);  // the component alone
    Object::Destroy(root);   // the object with its children
    // Asked before the engine steps, so destroyed colliders must drop out at once and not when
    // their memory is released.
    EXPECT_EQ(Hits({0, 0, 0}, 1.0f), Strings{"own"});
    Engine::Step(0.02);  // memory released
    EXPECT_EQ(Hits({0, 0, 0}, 1.0f), Strings{"own"});
    EXPECT_EQ(Physics::Stats().colliders, 1u);

    // Created inactive: never awoken, never reported.
    auto hidden = Place("hidden", {0, 0, 0});
    hidden->SetActive(false);
    hidden->AddComponent<BoxCollider>();
    EXPECT_EQ(Hits({0, 0, 0}, 1.0f), Strings{"own"});
}

TEST_F(Overlap, TriggersCountUnlessTheSettingsSayOtherwise) {
    Place("solid", {0, 0, 0})->AddComponent<BoxCollider>();
    Place("trigger", {0, 0, 0})->AddComponent<BoxCollider>(BoxCollider::Config{.isTrigger = true});
    EXPECT_EQ(Hits({0, 0, 0}, 1.0f), (Strings{"solid", "trigger"}));
    // Triggers counted under the settings in force before. The change applies to colliders that
    // already exist, without rebuilding them.
    Physics::Configure({.queriesHitTriggers = false});
    EXPECT_EQ(Hits({0, 0, 0}, 1.0f), Strings{"solid"});
}

TEST_F(Overlap, OrderIsCreationOrderWhateverTheIndexDid) {
    const Strings names{"a", "b", "c", "d", "e"};
    std::vector<Ref<GameObject>> objects;
    for (const auto& n : names) {
        objects.push_back(Place(n, {0, 0, 0}));
        objects.back()->AddComponent<SphereCollider>();
    }
    // Moving them through other cells and back reshuffles the cells' lists.
    for (int i : {0, 2, 1, 4})
        objects[static_cast<size_t>(i)]->GetTransform().SetPosition({40, 0, 40});
    // They arrived in the order a, c, b, e, so a plain reading of the cell's list would give that
    // instead.
    EXPECT_EQ(Hits({40, 0, 40}, 1.0f), (Strings{"a", "b", "c", "e"}));
    for (int i : {4, 0, 1, 2})
        objects[static_cast<size_t>(i)]->GetTransform().SetPosition({0, 0, 0});
    // This one never moved. Disabling and enabling it takes it out of the index and puts it back,
    // which must not change its place in the order either.
    objects[3]->GetComponent<SphereCollider>()->SetEnabled(false);
    objects[3]->GetComponent<SphereCollider>()->SetEnabled(true);
    EXPECT_EQ(Hits({0, 0, 0}, 1.0f), names);
    // A second collider on the first object comes after all of them.
    objects[0]->AddComponent<BoxCollider>();
    // Results are per collider, not per object, so the same name appears twice.
    EXPECT_EQ(Hits({0, 0, 0}, 1.0f), (Strings{"a", "b", "c", "d", "e", "a"}));
}

TEST_F(Overlap, BadQueriesFindNothing) {
    Place("box", {0, 0, 0})->AddComponent<BoxCollider>(BoxCollider::Config{.size = {100, 1, 100}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(Hits({0, 0, 0}, -1.0f).empty());
    EXPECT_TRUE(Hits({0, 0, 0}, nan).empty());
    // An infinite radius is refused like a negative or NaN one, although the box would lie within
    // it.
    EXPECT_TRUE(Hits({0, 0, 0}, inf).empty());
    EXPECT_TRUE(Hits({nan, 0, 0}, 1.0f).empty());
    EXPECT_EQ(Hits({0, 0, 0}, 0.0f), Strings{"box"});       // a point query
    // The squares, about 1e36 and 4e36, still fit a float, so the overlap itself can be worked
    // out; the range of cells is what gets extreme.
    EXPECT_EQ(Hits({1e18f, 0, 0}, 2e18f), Strings{"box"});  // wider than the grid
}

TEST_F(Overlap, ColliderAtABadPlaceIsNeverReportedAndHarmsNoOne) {
    Place("good", {0, 0, 0})->AddComponent<SphereCollider>();
    auto bad = Place("bad", {0, 0, 0});
    bad->AddComponent<SphereCollider>();
    // The collider is valid when added and goes bad through a move, so the index has to cope with
    // an update and not just with an odd start.
    bad->GetTransform().SetPosition({std::numeric_limits<float>::quiet_NaN(), 0, 0});
    Place("far", {3e38f, 0, -3e38f})->AddComponent<SphereCollider>();
    EXPECT_EQ(Hits({0, 0, 0}, 1.0f), Strings{"good"});
    // Squaring 3e38 overflows a float, but the query is centred on the collider, so the difference
    // between them is zero and it is still found.
    EXPECT_EQ(Hits({3e38f, 0, -3e38f}, 1.0f), Strings{"far"});
    bad->GetTransform().SetPosition({0, 0, 0});
    // A collider recovers once its position is finite again, and keeps its place in creation
    // order.
    EXPECT_EQ(Hits({0, 0, 0}, 1.0f), (Strings{"good", "bad"}));
}

TEST_F(Overlap, NonAllocVariantReusesTheCallersVector) {
    for (int i = 0; i < 8; ++i)
        Place("s", {0, 0, static_cast<float>(i) * 0.1f})->AddComponent<SphereCollider>();
    std::vector<Ref<Collider>> results;
    ASSERT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 1.0f, results), 8u);
    // The first query has made room for eight results, so later ones of the same size have no need
    // to reallocate.
    const auto* storage = results.data();
    for (int i = 0; i < 50; ++i) {
        // The centre moves from z = 0 to 0.49 while the spheres sit between 0 and 0.7, so all
        // eight stay in reach and the count is constant.
        EXPECT_EQ(
            Physics::OverlapSphereNonAlloc({0, 0, 0.01f * static_cast<float>(i)}, 1.0f, results),
            8u);
    }
    EXPECT_EQ(results.data(), storage);
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({50, 0, 0}, 1.0f, results), 0u);
    // A query without hits must clear what the one before left in the vector.
    EXPECT_TRUE(results.empty());
}

namespace {

// Asks the physics from its OnDisable, as game code may.
class AskOnDisable final : public Behaviour {
public:
    // Neither pointer is owned; both must outlive the component, as its OnDisable writes through
    // them.
    AskOnDisable(std::vector<std::string>* seen, int* calls) : mSeen(seen), mCalls(calls) {}

protected:
    void OnDisable() override {
        // Counted apart from the hits, so that a callback that never ran can be told from one that
        // found nothing.
        ++*mCalls;
        for (const auto& c : Physics::OverlapSphere({0, 0, 0}, 1.0f))
            mSeen->push_back(c ? c->GetGameObject().Name() : "absent");
    }

private:
    std::vector<std::string>* mSeen;
    int* mCalls;
};

}  // namespace

TEST_F(Overlap, CollidersOfATreeBeingDestroyedAreNotReportedToItsCallbacks) {
    std::vector<std::string> seen;  // the name of each reported collider's object
    int calls = 0;
    auto root = Place("root", {0, 0, 0});
    root->AddComponent<AskOnDisable>(&seen, &calls);
    GameObject::Create("child", Ref<Transform>(&root->GetTransform()))->AddComponent<BoxCollider>();
    // Outside the tree, at the same place: the query must still find it.
    Place("bystander", {0, 0, 0})->AddComponent<BoxCollider>();
    // The child's box overlaps the query too, but it belongs to the tree being destroyed and must
    // already be left out when the root's callback asks. No engine step is needed: the callback
    // runs inside this call.
    Object::Destroy(root);
    EXPECT_EQ(calls, 1) << "the callback ran, and asked";
    EXPECT_EQ(seen, std::vector<std::string>{"bystander"});
}

}  // namespace enginetest
