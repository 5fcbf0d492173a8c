// World bounds and closest points of each collider kind.

#include <cmath>

#include "engine/core/log.h"
#include "physics_fixture.h"

namespace enginetest {

using namespace engine;

using enginetest::ExpectNear;
using enginetest::PhysicsTest;

namespace {
using Shapes = PhysicsTest;
const float kHalfDiagonal = 0.5f * std::sqrt(2.0f);
}  // namespace

TEST_F(Shapes, BoundsFollowPositionRotationAndScale) {
    auto box = Place("box", {10, 1, 0}, {0, 45, 0})
                   ->AddComponent<BoxCollider>(BoxCollider::Config{.center = {0, 1, 0}});
    Bounds b = box->GetBounds();  // the turned corners reach out along x and z
    ExpectNear(b.min, {10 - kHalfDiagonal, 1.5f, -kHalfDiagonal});
    ExpectNear(b.max, {10 + kHalfDiagonal, 2.5f, kHalfDiagonal});

    auto sphereObject = Place("sphere", {0, 0, 5});
    sphereObject->GetTransform().SetLocalScale({1, -3, 2});
    auto sphere =
        sphereObject->AddComponent<SphereCollider>(SphereCollider::Config{.radius = 0.5f});
    b = sphere->GetBounds();  // radius times the largest absolute scale
    ExpectNear(b.min, {-1.5f, -1.5f, 3.5f});
    ExpectNear(b.max, {1.5f, 1.5f, 6.5f});

    auto capsuleObject = Place("capsule", {0, 0, 0}, {0, 90, 0});
    capsuleObject->GetTransform().SetLocalScale({2, 1, 1});
    auto capsule = capsuleObject->AddComponent<CapsuleCollider>(CapsuleCollider::Config{
        .radius = 0.5f, .height = 3.0f, .direction = CapsuleCollider::kDirectionX});
    // Height 3 x 2 along local x, which the turn points along -z; radius unscaled.
    b = capsule->GetBounds();
    ExpectNear(b.min, {-0.5f, -0.5f, -3.0f});
    ExpectNear(b.max, {0.5f, 0.5f, 3.0f});
}

TEST_F(Shapes, BoxClosestPointsOnBoundsAndOnTheOrientedBox) {
    auto plain = Place("plain", {0, 0, 0})
                     ->AddComponent<BoxCollider>(BoxCollider::Config{.size = {2, 2, 2}});
    ExpectNear(plain->ClosestPointOnBounds({3, 0.5f, -4}), {1, 0.5f, -1});
    ExpectNear(plain->ClosestPointOnOrientedBox({3, 0.5f, -4}), {1, 0.5f, -1});
    EXPECT_EQ(plain->ClosestPointOnBounds({0.25f, 0.5f, -0.75f}), Vector3(0.25f, 0.5f, -0.75f));

    // Turned 45 degrees: toward the diagonal the flat side is 0.5 away, the
    // bounds' corner further.
    auto turned = Place("turned", {0, 0, 0}, {0, 45, 0})->AddComponent<BoxCollider>();
    const Vector3 to{2, 0, 2};
    ExpectNear(turned->ClosestPointOnOrientedBox(to),
               {0.5f * kHalfDiagonal, 0, 0.5f * kHalfDiagonal});
    ExpectNear(turned->ClosestPointOnBounds(to), {kHalfDiagonal, 0, kHalfDiagonal});
    ExpectNear(turned->ClosestPoint(to), turned->ClosestPointOnOrientedBox(to));
    const Vector3 inside{0.1f, 0.2f, -0.1f};
    EXPECT_EQ(turned->ClosestPointOnOrientedBox(inside), inside);
}

TEST_F(Shapes, SphereAndCapsuleSurfacePoints) {
    auto sphereObject = Place("sphere", {0, 0, 0});
    sphereObject->GetTransform().SetLocalScale({2, 2, 2});
    auto sphere = sphereObject->AddComponent<SphereCollider>(
        SphereCollider::Config{.center = {1, 0, 0}, .radius = 1});
    // World centre (2, 0, 0), radius 2.
    ExpectNear(sphere->SurfacePointToward({2, 0, 10}), {2, 0, 2});
    ExpectNear(sphere->SurfacePointToward({2, 0, 0.5f}), {2, 0, 2});  // from inside too
    ExpectNear(sphere->SurfacePointToward({2, 0, 0}), {2, 0, 0});     // no direction: the centre
    ExpectNear(sphere->ClosestPoint({2, 0, 0.5f}), {2, 0, 0.5f});     // the solid holds it

    // Upright capsule 4 high, radius 0.5: axis from y = -1.5 to 1.5.
    auto capsule = Place("capsule", {0, 0, 0})
                       ->AddComponent<CapsuleCollider>(
                           CapsuleCollider::Config{.radius = 0.5f, .height = 4.0f});
    ExpectNear(capsule->SurfacePointToward({3, 1, 0}), {0.5f, 1, 0});
    ExpectNear(capsule->SurfacePointToward({0, 5, 0}), {0, 2, 0});
    ExpectNear(capsule->ClosestPoint({0.2f, -1.8f, 0}), {0.2f, -1.8f, 0});
    const Capsule world = capsule->WorldCapsule();
    ExpectNear(world.start, {0, -1.5f, 0});
    ExpectNear(world.end, {0, 1.5f, 0});

    Log::Capture log;
    capsule->SetDirection(7);  // not an axis: logged, taken as y
    EXPECT_TRUE(log.Contains("capsule direction 7"));
    EXPECT_EQ(capsule->Direction(), CapsuleCollider::kDirectionY);
}

}  // namespace enginetest
