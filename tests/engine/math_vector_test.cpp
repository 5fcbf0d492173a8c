/*
 * Checks the scalar and vector helpers at their edges: lengths near zero, factors outside 0 to 1
 * and steps longer than the way left. Exact comparison is used where a result should be a given
 * value and not merely close to it.
 */
#include "engine/math/scalar.h"
#include "engine/math/vector.h"

#include <gtest/gtest.h>

namespace enginetest {

using namespace engine;

TEST(MathVector, NormalizedGivesZeroBelowMinimumLength) {
    const Vector3 unit = Normalized(Vector3{3, 4, 0});
    EXPECT_FLOAT_EQ(unit.x, 0.6f);
    EXPECT_FLOAT_EQ(unit.y, 0.8f);
    EXPECT_EQ(Normalized(Vector3{1e-6f, 0, 0}), kVector3Zero);
    EXPECT_EQ(Normalized(Vector3{0, 0, 0}), kVector3Zero);
    // The minimum itself still gives zero, so a vector has to be longer than it to be normalised.
    EXPECT_EQ(Normalized(Vector3{0, 0, kNormalizeEpsilon}), kVector3Zero);
    EXPECT_FLOAT_EQ(Normalized(Vector3{0, 0, 2e-5f}).z, 1.0f);
    EXPECT_EQ(Normalized(Vector2{0, 1e-7f}), Vector2(0, 0));
}

TEST(MathVector, DistancesAndMagnitude) {
    EXPECT_FLOAT_EQ(Magnitude(Vector3{2, 3, 6}), 7.0f);
    // Height is ignored: sqrt(9 + 16) = 5, whatever the 100 in y.
    EXPECT_FLOAT_EQ(HorizontalDistance({0, 0, 0}, {3, 100, 4}), 5.0f);
    EXPECT_EQ(Horizontal(Vector3{1, 2, 3}), Vector3(1, 0, 3));
    const Vector3 clamped = ClampMagnitude({0, 0, 10}, 2.5f);
    EXPECT_FLOAT_EQ(clamped.z, 2.5f);
    // Shorter than the limit, so it comes back unchanged and is not stretched to 2.
    EXPECT_EQ(ClampMagnitude({1, 0, 0}, 2.0f), Vector3(1, 0, 0));
}

TEST(MathVector, UnsignedAngleInDegrees) {
    EXPECT_FLOAT_EQ(Angle(Vector2{1, 0}, Vector2{0, 1}), 90.0f);
    EXPECT_FLOAT_EQ(Angle(Vector2{1, 0}, Vector2{0, -1}), 90.0f);
    EXPECT_FLOAT_EQ(Angle(Vector2{1, 0}, Vector2{-1, 0}), 180.0f);
    // A zero vector has no direction. The result is defined as 0 and not NaN.
    EXPECT_EQ(Angle(Vector2{1, 0}, Vector2{0, 0}), 0.0f);
    EXPECT_NEAR(Angle(Vector3{1, 0, 0}, Vector3{1, 1, 0}), 45.0f, 1e-4f);
}

TEST(MathVector, ClampLerpAndMoveTowards) {
    EXPECT_EQ(Clamp(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(Clamp(-2, 0, 3), 0);
    // The factor is clamped to 1, so the end value comes back. Unclamped, 10 + 10 * 1.5 = 25.
    EXPECT_EQ(Lerp(10.0f, 20.0f, 1.5f), 20.0f);
    EXPECT_EQ(Lerp(10.0f, 20.0f, 0.25f), 12.5f);
    EXPECT_EQ(LerpUnclamped(10.0f, 20.0f, 1.5f), 25.0f);
    EXPECT_EQ(MoveTowards(0.0f, 1.0f, 0.25f), 0.25f);
    EXPECT_EQ(MoveTowards(0.0f, 1.0f, 5.0f), 1.0f);  // never past the target
    // The step is a distance and stays positive. The target decides the direction.
    EXPECT_EQ(MoveTowards(0.0f, -1.0f, 0.25f), -0.25f);

    EXPECT_EQ(Lerp(Vector3{0, 0, 0}, Vector3{10, 0, 0}, -1.0f), kVector3Zero);
    EXPECT_EQ(MoveTowards(Vector3{0, 0, 0}, Vector3{0, 0, 10}, 4.0f), Vector3(0, 0, 4));
    EXPECT_EQ(MoveTowards(Vector3{0, 0, 0}, Vector3{0, 0, 1}, 4.0f), Vector3(0, 0, 1));
    // No distance and no step: the point must come back without a division by the zero length.
    EXPECT_EQ(MoveTowards(Vector3{1, 1, 1}, Vector3{1, 1, 1}, 0.0f), Vector3(1, 1, 1));
}

}  // namespace enginetest
