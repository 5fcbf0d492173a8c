// The push-out rule: how far a tank moves for each distance to the reference
// point, and the sphere's reference point.

#include <gtest/gtest.h>

#include "rules/push_out_rule.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace rulestest {

using namespace rules;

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

TEST(PushOutRule, TheTankThatPushedIsFoundFromThePush) {
    // Tanks of r = 0.75: the other's centre at distance d from p, on a slant
    // (closer than r, it pulls p toward itself).
    constexpr float r = 0.75f;
    const glm::vec3 p{2.0f, 0.0f, -1.0f};
    const glm::vec3 away = glm::normalize(glm::vec3{0.6f, 0.0f, -0.8f});
    for (const float d : {1.49f, 1.3f, 1.125f, 1.0f, 0.8f, 0.7f, 0.5f, 0.3f}) {
        const glm::vec3 centre = p - away * d;
        const glm::vec3 q = PushAwayFrom(p, PointOnSphereToward(centre, r, p), r);
        const PushSources found = TankCentresPushing(p, q, r);
        float nearest = 1e9f;
        for (int i = 0; i < found.mCount; ++i) nearest = std::min(nearest, glm::length(found.mCentres[i] - centre));
        EXPECT_LT(nearest, 1e-4f) << d;
    }
    // No move, or more than any push between tanks gives: no tank did it.
    EXPECT_EQ(TankCentresPushing(p, p, r).mCount, 0);
    EXPECT_EQ(TankCentresPushing(p, p + away * 0.5f, r).mCount, 0);
}

}  // namespace
}  // namespace rulestest
