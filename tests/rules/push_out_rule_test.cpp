// The push-out rule: how far a tank moves for each distance to the reference
// point, and the sphere's reference point.

#include <gtest/gtest.h>

#include "rules/push_out_rule.h"

namespace rules {
namespace {

TEST(PushOutRule, ThePushFollowsTheDistanceToTheReferencePoint) {
    // r = 1, reference point at the origin, the tank on +X at distance m.
    struct Case {
        float m;
        float after;
    };
    for (const Case& c : {Case{1.5f, 1.5f}, Case{1.0f, 1.0f}, Case{0.7f, 1.0f}, Case{0.5f, 1.0f},
                          Case{0.3f, 0.6f}, Case{0.0f, 0.0f}}) {
        const glm::vec3 p = PushAwayFrom({c.m, 2.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f);
        EXPECT_NEAR(p.x, c.after, 1e-6f) << c.m;
        EXPECT_EQ(p.y, 2.0f);  // height never changes
        EXPECT_EQ(p.z, 0.0f);
    }
    // Only the horizontal offset counts.
    const glm::vec3 p = PushAwayFrom({0.0f, 5.0f, 0.6f}, {0.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_NEAR(p.z, 1.0f, 1e-6f);
}

TEST(PushOutRule, TheSpherePointLiesTowardTheTankOrIsTheCentre) {
    const glm::vec3 c = PointOnSphereToward({1, 1, 1}, 2.0f, {1, 1, 5});
    EXPECT_NEAR(c.z, 3.0f, 1e-6f);
    EXPECT_EQ(PointOnSphereToward({1, 1, 1}, 2.0f, {1, 1, 1}), glm::vec3(1, 1, 1));
}

}  // namespace
}  // namespace rules
