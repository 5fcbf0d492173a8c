#include "server/collision.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <vector>

namespace servertest {

using namespace server;

namespace {

Shape Box(glm::vec3 centre, glm::vec3 size, float heading = 0.0f) { return Shape::Box(centre, heading, size * 0.5f); }

Shape Sphere(glm::vec3 centre, float radius) {
    Shape s;
    s.mKind = Shape::Kind::Sphere;
    s.mCenter = centre;
    s.mRadius = radius;
    return s;
}

Shape Capsule(glm::vec3 centre, float radius, float height) {
    Shape s = Sphere(centre, radius);
    s.mKind = Shape::Kind::Capsule;
    s.mHeight = height;
    return s;
}

struct PushCase {
    const char* name;
    Shape shape;
    glm::vec3 start;
    glm::vec3 expected;
};

TEST(Collision, PushOutFollowsTheClientRule) {
    // Tank radius 1; a box whose face is the plane x = 0 (box spans x -2..0).
    const Shape wall = Box({-1, 0, 0}, {2, 2, 10});
    const std::vector<PushCase> cases = {
        {"0.7 from a face: back to touching", wall, {0.7f, 0, 0}, {1.0f, 0, 0}},
        {"0.3 from a face: pushed by its own distance", wall, {0.3f, 0, 0}, {0.6f, 0, 0}},
        {"clear of the face", wall, {1.2f, 0, 0}, {1.2f, 0, 0}},
        {"centre inside the box: not pushed", wall, {-0.5f, 0, 0}, {-0.5f, 0, 0}},
        {"on a sphere's centre: not pushed", Sphere({0, 0, 0}, 2), {0, 0, 0}, {0, 0, 0}},
        // 0.5 inside the surface of a radius-2 sphere: the reference point is the
        // surface toward the tank, so the tank goes 0.5 further in.
        {"inside a sphere: pushed toward its centre", Sphere({0, 0, 0}, 2), {1.5f, 0, 0}, {1.0f, 0, 0}},
        {"above the overlap sphere: never pushed", Box({0, 3, 0}, {4, 1, 4}), {1.5f, 0, 0}, {1.5f, 0, 0}},
        // A capsule counts as a sphere of its radius round its centre for the push.
        {"capsule: pushed off its radius", Capsule({0, 1.5f, 0}, 0.5f, 3), {1.2f, 0, 0},
         {1.2f + (1.0f - (1.2f - 0.5f * 1.2f / std::sqrt(1.2f * 1.2f + 1.5f * 1.5f))), 0, 0}},
        {"capsule above the tank's reach", Capsule({0, 4.0f, 0}, 0.5f, 3), {1.2f, 0, 0}, {1.2f, 0, 0}},
    };
    for (const PushCase& c : cases) {
        const glm::vec3 got = PushOut(c.start, 1.0f, std::span<const Shape>(&c.shape, 1), {});
        EXPECT_NEAR(got.x, c.expected.x, 1e-5) << c.name;
        EXPECT_NEAR(got.y, c.expected.y, 1e-5) << c.name;
        EXPECT_NEAR(got.z, c.expected.z, 1e-5) << c.name;
    }
}

TEST(Collision, CapsulePushUsesTheSurfacePointInThreeDimensions) {
    // The reference point lies on the capsule's sphere toward the tank, which
    // sits lower than the capsule's centre: the horizontal gap is shorter than
    // the radius suggests.
    const Shape pillar = Capsule({0, 1.5f, 0}, 0.8f, 3);
    const glm::vec3 p{1.4f, 0, 0};
    const glm::vec3 c = ReferencePoint(pillar, p);
    const glm::vec3 u = glm::vec3{1.4f, -1.5f, 0} / std::sqrt(1.4f * 1.4f + 1.5f * 1.5f);
    EXPECT_NEAR(c.x, 0.8f * u.x, 1e-5);
    EXPECT_NEAR(c.y, 1.5f + 0.8f * u.y, 1e-5);
}

TEST(Collision, RotatedBoxUsesItsOrientedShape) {
    // A 45-degree box: its axis-aligned bounds reach x = 1.414, its corner
    // toward +x is at x = 1.414 only on the diagonal line z = 0.
    const Shape box = Box({0, 0, 0}, {2, 2, 2}, 0.78539816f);
    const glm::vec3 nearCorner = ClosestPointOnBox(box, {3, 0, 0});
    EXPECT_NEAR(nearCorner.x, std::sqrt(2.0f), 1e-5);
    EXPECT_NEAR(nearCorner.z, 0.0f, 1e-5);
    // Off the diagonal the point lies on a slanted face, not on the bounds.
    const glm::vec3 onFace = ClosestPointOnBox(box, {1.3f, 0, 1.3f});
    EXPECT_NEAR(onFace.x, std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(onFace.z, std::sqrt(0.5f), 1e-5);
}

TEST(Collision, OtherTanksPushAsSpheres) {
    const std::vector<glm::vec3> tanks = {{0, 0, 0}};
    const glm::vec3 got = PushOut({1.5f, 0, 0}, 1.0f, {}, tanks);
    EXPECT_NEAR(got.x, 2.0f, 1e-5);
    EXPECT_EQ(PushOut({2.5f, 0, 0}, 1.0f, {}, tanks).x, 2.5f);
}

TEST(Collision, DirectionsFollowTheTwoAngleConventions) {
    const glm::vec3 move = MoveDirection(1.5707964f);
    EXPECT_NEAR(move.z, 1.0f, 1e-6);  // a move angle of pi/2 goes toward +Z
    const glm::vec3 heading = HeadingDirection(1.5707964f);
    EXPECT_NEAR(heading.z, -1.0f, 1e-6);  // a heading of pi/2 faces -Z
}

TEST(Collision, SegmentBlockedSeesObstaclesOnTheWay) {
    const Shape wall = Box({0, 0, 0}, {1, 2, 10});
    EXPECT_TRUE(SegmentBlocked({-5, 0, 0}, {5, 0, 0}, 0.2f, std::span<const Shape>(&wall, 1)));
    EXPECT_FALSE(SegmentBlocked({-5, 0, 8}, {5, 0, 8}, 0.2f, std::span<const Shape>(&wall, 1)));
    // An arena may put points arbitrarily far apart: the sample count stays
    // bounded (no overflow, no endless loop), and a segment through the
    // middle of a wide wall is still blocked.
    const Shape wide = Box({0, 0, 0}, {1e16f, 2, 10});
    EXPECT_TRUE(SegmentBlocked({-1e18f, 0, 0}, {1e18f, 0, 0}, 0.2f, std::span<const Shape>(&wide, 1)));
    EXPECT_FALSE(SegmentBlocked({-1e18f, 0, 50}, {1e18f, 0, 50}, 0.2f, std::span<const Shape>(&wall, 1)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    (void)SegmentBlocked({nan, 0, 0}, {5, 0, 0}, 0.2f, std::span<const Shape>(&wall, 1));
}

}  // namespace
}  // namespace servertest
