/*
 * Fixes the conventions of the rotation functions: direction of turn, order of Euler angles, range
 * of the angles returned and when two quaternions count as equal. Most results are compared by
 * their effect on a vector or by the angle between rotations, because a quaternion and its
 * negative, or two sets of Euler angles, can stand for the same rotation.
 */
#include "engine/math/rotation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace enginetest {

using namespace engine;

namespace {

// Tolerance is absolute and applies to each component, which suits the unit vectors used here.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace

TEST(MathRotation, HeadingTurnsLocalXToCosZeroMinusSin) {
    // Takes in negative angles and both half turns. For 1.0 the result is about (0.540, 0,
    // -0.841). The trace names the angle in a failure.
    for (float a : {0.0f, 1.5707964f, kPi, -1.5707964f, 1.0f, 3.0f, -2.5f}) {
        SCOPED_TRACE(a);
        ExpectNear(Rotate(HeadingRotation(a), kVector3Right), {std::cos(a), 0.0f, -std::sin(a)});
    }
    // A heading of a quarter turn points forward along world -Z.
    ExpectNear(Rotate(HeadingRotation(1.5707964f), kVector3Right), {0.0f, 0.0f, -1.0f});
}

TEST(MathRotation, AngleConversionsUseSinglePrecisionPi) {
    EXPECT_EQ(kPi, 3.1415927f);
    EXPECT_EQ(HeadingToDegrees(1.5707964f), 90.0f);
    // Compared exactly, so the order matters: multiply by 180, then divide by the float value of
    // pi. Another order may round differently.
    EXPECT_EQ(HeadingToDegrees(1.0f), 1.0f * 180.0f / 3.1415927f);
    EXPECT_FLOAT_EQ(kRad2Deg, 57.29578f);
    EXPECT_FLOAT_EQ(Rad2Deg(kPi), 180.0f);
    EXPECT_FLOAT_EQ(Deg2Rad(180.0f), kPi);
}

TEST(MathRotation, EulerAxesAndOrder) {
    struct Case {
        Vector3 euler;
        Vector3 input;
        Vector3 expected;
    };
    // Combined cases tell the orders apart. For (0, 90, 90), z takes right to up and y leaves up
    // alone. With y first, right would go to back and stay there.
    const Case cases[] = {
        {{90, 0, 0}, kVector3Up, kVector3Forward},
        {{0, 90, 0}, kVector3Forward, kVector3Right},
        {{0, 0, 90}, kVector3Right, kVector3Up},
        // z is applied first, then x, then y.
        {{0, 90, 90}, kVector3Right, kVector3Up},
        {{90, 90, 0}, kVector3Forward, {0, -1, 0}},
        {{90, 0, 90}, kVector3Right, kVector3Forward},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        ExpectNear(Rotate(QuatFromEuler(c.euler), c.input), c.expected);
    }
}

TEST(MathRotation, EulerAnglesComeBackInZeroTo360) {
    struct Case {
        Vector3 in;
        Vector3 out;
    };
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, 0, 0}, {350, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{0, 450, 0}, {0, 90, 0}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        // Looser than the default tolerance, as errors grow in the way through the quaternion and
        // back to degrees.
        ExpectNear(EulerAngles(QuatFromEuler(c.in)), c.out, 1e-3f);
    }
    // Angles with no unique split still rebuild the same rotation.
    for (Vector3 e : {Vector3{120, 0, 0}, Vector3{90, 30, 0}, Vector3{-90, 10, 20}, Vector3{200, 300, 100}}) {
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
        // The angles may come back different: (120, 0, 0) is the same rotation as (60, 180, 180),
        // and at x = 90 the y and z turns share one axis. So only their range and the rebuilt
        // rotation are checked.
        const Vector3 back = EulerAngles(QuatFromEuler(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        EXPECT_LT(QuatAngle(QuatFromEuler(back), QuatFromEuler(e)), 0.05f);
    }
}

TEST(MathRotation, QuaternionEqualityByDotProduct) {
    const Quaternion q = QuatFromEuler(10, 20, 30);
    EXPECT_TRUE(QuatApproxEqual(q, q));
    EXPECT_TRUE(QuatApproxEqual(q, -q));  // the same rotation
    // dot = cos(angle / 2): 0.1 degrees apart is above 0.999999, 0.2 is below.
    EXPECT_TRUE(QuatApproxEqual(q, q * AngleAxis(0.1f, kVector3Up)));
    // cos(0.1 degrees) is about 0.9999985, just under the limit, while the 0.1 degree case above
    // gives cos(0.05 degrees), about 0.9999996.
    EXPECT_FALSE(QuatApproxEqual(q, q * AngleAxis(0.2f, kVector3Up)));
    EXPECT_TRUE(QuatApproxEqual(HeadingRotation(0.0f), kQuaternionIdentity));
}

TEST(MathRotation, AngleBetweenRotations) {
    EXPECT_NEAR(QuatAngle(kQuaternionIdentity, HeadingRotation(1.5707964f)), 90.0f, 1e-3f);
    EXPECT_NEAR(QuatAngle(kQuaternionIdentity, HeadingRotation(-1.5707964f)), 90.0f, 1e-3f);
    // The negated quaternion is the same rotation, so the sign of the dot product must not count.
    EXPECT_EQ(QuatAngle(kQuaternionIdentity, -kQuaternionIdentity), 0.0f);
    // Measured the short way round: 360 - 270 = 90.
    EXPECT_NEAR(QuatAngle(kQuaternionIdentity, AngleAxis(270.0f, kVector3Up)), 90.0f, 1e-3f);
}

}  // namespace enginetest
