#include "engine/math/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace enginetest {

using namespace engine;

namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

const float kHalfSqrt2 = std::sqrt(2.0f) / 2.0f;

}  // namespace

TEST(MathGeometry, ClosestPointOnAxisAlignedBox) {
    const Bounds box{.min = {-1, 0, -1}, .max = {1, 2, 1}};
    struct Case {
        Vector3 to;
        Vector3 expected;
    };
    const Case cases[] = {
        {{5, 1, 0}, {1, 1, 0}},          // beside a face
        {{5, 5, 5}, {1, 2, 1}},          // beyond a corner
        {{0.5f, 1, -0.5f}, {0.5f, 1, -0.5f}},  // inside
        {{0, -3, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) ExpectNear(ClosestPointOnBounds(box, c.to), c.expected);
}

TEST(MathGeometry, WorldBoundsOfRotatedScaledOffsetBox) {
    const Pose node{.position = {10, 0, 0}, .rotation = HeadingRotation(1.5707964f), .scale = {2, 1, 1}};
    // Local x spans [0.5, 1.5] * 2 = [1, 3]; a quarter turn takes local +X to world -Z.
    const Bounds b = BoxWorldBounds(node, {1, 0, 0}, {1, 1, 1});
    ExpectNear(b.min, {9.5f, -0.5f, -3.0f});
    ExpectNear(b.max, {10.5f, 0.5f, -1.0f});
}

TEST(MathGeometry, OrientedBoxRotated45DegreesUsesItsOwnFaces) {
    // A 2x2x2 box turned 45 degrees about the vertical: a diamond with
    // corners at (+-sqrt2, 0, 0) and (0, 0, +-sqrt2).
    const Pose node{.rotation = QuatFromEuler(0, 45, 0)};
    const Vector3 size{2, 2, 2};
    const Vector3 to{1.2f, 0, 1.2f};
    // The axis-aligned bounds hold the point; the box itself does not.
    const Bounds bounds = BoxWorldBounds(node, {}, size);
    EXPECT_EQ(ClosestPointOnBounds(bounds, to), to);
    ExpectNear(ClosestPointOnOrientedBox(node, {}, size, to), {kHalfSqrt2, 0, kHalfSqrt2});
    // Toward a corner.
    ExpectNear(ClosestPointOnOrientedBox(node, {}, size, {5, 0, 0}), {std::sqrt(2.0f), 0, 0});
}

TEST(MathGeometry, OrientedBoxHonoursPositionScaleAndCentre) {
    const Pose node{.position = {10, 0, 0}, .scale = {2, 1, 1}};
    const Vector3 center{1, 0, 0};
    const Vector3 size{1, 1, 1};
    // World x spans [11, 13].
    ExpectNear(ClosestPointOnOrientedBox(node, center, size, {20, 0, 0}), {13, 0, 0});
    ExpectNear(ClosestPointOnOrientedBox(node, center, size, {0, 5, 0}), {11, 0.5f, 0});
}

TEST(MathGeometry, OrientedBoxReturnsInsidePointUnchanged) {
    const Pose node{
        .position = {3.3f, 0.7f, -1.1f}, .rotation = QuatFromEuler(10, 33, 71), .scale = {1.7f, 0.9f, 2.3f}};
    const Vector3 inside = node.ToWorld({0.1f, -0.2f, 0.3f});
    EXPECT_EQ(ClosestPointOnOrientedBox(node, {}, {1, 1, 1}, inside), inside);
}

TEST(MathGeometry, OrientedBoxWithAFlatAxisStaysFinite) {
    const Pose node{.position = {0, 1, 0}, .scale = {1, 0, 1}};
    const Vector3 p = ClosestPointOnOrientedBox(node, {}, {2, 2, 2}, {0.5f, 5, 3});
    ExpectNear(p, {0.5f, 1, 1});
}

TEST(MathGeometry, PointOnSphereTowardAPoint) {
    const Vector3 o{1, 0, 1};
    ExpectNear(PointOnSphereToward(o, 2.0f, {11, 0, 1}), {3, 0, 1});
    // From inside, still the surface point toward the point.
    ExpectNear(PointOnSphereToward(o, 2.0f, {1, 0, 2.5f}), {1, 0, 3});
    // At the centre, or closer than the normalising minimum, the direction is zero.
    EXPECT_EQ(PointOnSphereToward(o, 2.0f, o), o);
    EXPECT_EQ(PointOnSphereToward(o, 2.0f, o + Vector3{0, 0, 5e-6f}), o);
}

}  // namespace enginetest
