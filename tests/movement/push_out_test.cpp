// The client's push-out: the reference points of boxes (axis-aligned and
// rotated), spheres and capsules, and the push from them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/math/rotation.h"
#include "movement/push_out.h"
#include "rules/push_out_rule.h"

namespace movementtest {

using namespace movement;

namespace {

using engine::Pose;
using engine::Vector3;

TEST(PushOutTest, ATankNearAnUnrotatedBoxFaceEndsTouchingOrTwiceAsFar) {
    // A 2 x 2 x 2 box at (5, 1, 0): its -X face is at x = 4.
    const Pose node{.position = {5, 1, 0}};
    for (auto [gap, after] : {std::pair{0.7f, 1.0f}, std::pair{0.3f, 0.6f}}) {
        const Vector3 tank{4.0f - gap, 0.0f, 0.5f};
        const Vector3 c = BoxReferencePoint(node, {0, 0, 0}, {2, 2, 2}, tank);
        EXPECT_EQ(c, Vector3(4.0f, 0.0f, 0.5f));
        EXPECT_NEAR(4.0f - rules::PushAwayFrom(tank, c, 1.0f).x, after, 1e-6f);
    }
    // Centre inside the box: the point is the centre itself, no push.
    const Vector3 inside{5.2f, 0.5f, 0.1f};
    EXPECT_EQ(BoxReferencePoint(node, {0, 0, 0}, {2, 2, 2}, inside), inside);
    EXPECT_EQ(rules::PushAwayFrom(inside, inside, 1.0f), inside);
    // The collider's centre offset and the node's scale count.
    const Pose scaled{.position = {5, 1, 0}, .scale = {2, 1, 1}};
    EXPECT_NEAR(BoxReferencePoint(scaled, {0.5f, 0, 0}, {2, 2, 2}, {0, 0, 0}).x, 4.0f, 1e-6f);
}

TEST(PushOutTest, ARotatedBoxUsesTheOrientedBoxNotItsBounds) {
    // A 2 x 2 x 2 box turned 45 degrees about the vertical: its corner points
    // toward -X at x = -sqrt(2); its bounds reach there along the whole face.
    const Pose node{.rotation = engine::AngleAxis(45.0f, engine::kVector3Up)};
    const Vector3 tank{-1.5f, 0.0f, 1.0f};
    const Vector3 c = BoxReferencePoint(node, {0, 0, 0}, {2, 2, 2}, tank);
    // On the oriented box: the point is on the face x' = -1 in box space.
    const Vector3 local = node.ToLocal(c);
    EXPECT_NEAR(std::max(std::fabs(local.x), std::fabs(local.z)), 1.0f, 1e-5f);
    EXPECT_GT(engine::HorizontalDistance(c, tank), 0.3f);  // bounds would give (-1.414, 0, 1): 0.086 away
}

TEST(PushOutTest, SpheresAndCapsulesPushFromTheSurfacePointTowardTheTank) {
    // Centre on the sphere's centre: no direction, no push.
    const Vector3 centre{2, 0, 2};
    const Vector3 c0 = RoundReferencePoint(centre, 1.0f, 1.0f, centre);
    EXPECT_EQ(rules::PushAwayFrom(centre, c0, 1.0f), centre);

    // 0.5 inside a sphere of radius 2: pushed 0.5 further in.
    const Vector3 tank{3.5f, 0, 2};
    const Vector3 c = RoundReferencePoint(centre, 2.0f, 1.0f, tank);
    EXPECT_NEAR(c.x, 4.0f, 1e-6f);
    EXPECT_NEAR(rules::PushAwayFrom(tank, c, 1.0f).x, 3.0f, 1e-6f);

    // The radius is scaled by the node's scale x.
    EXPECT_NEAR(RoundReferencePoint(centre, 1.0f, 3.0f, {10, 0, 2}).x, 5.0f, 1e-6f);
}

}  // namespace
}  // namespace movementtest
