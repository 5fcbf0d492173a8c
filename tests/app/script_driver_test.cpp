/*
 * Pins the helpers behind a chase: whether a wanted name fits a nickname, which tank is picked as
 * the target, and which stick drag leads towards it. Distance and direction are taken along the
 * ground, so height plays no part in either.
 */
#include "app/script_driver.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace apptest {

using namespace app;

namespace {

TEST(Chase, NameMatchesTheNicknameItsFirstWordOrAny) {
    struct Case {
        const char* name;
        const char* nickname;
        bool matches;
    };
    // A name must equal the whole nickname or its whole first word, with case counting: "Bot" fits
    // "Bot 2" but not "Bottle" or "bot 2".
    const Case cases[] = {
        {"Bot", "Bot 2", true},     {"Bot", "Bot", true},      {"Bot 2", "Bot 2", true}, {"*", "Anyone", true},
        {"Bot", "Bottle", false},   {"Bot", "bot 2", false},   {"Bot 2", "Bot", false},  {"Bot", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ChaseMatches(c.name, c.nickname), c.matches) << c.name << " / " << c.nickname;
}

TEST(Chase, TargetIsTheNearestLiveMatchOfTheLiveLocalTank) {
    const std::vector<ShownTank> tanks = {
        {.name = "Bot 1", .pos = {9, 0, 0}, .local = false, .active = true},
        {.name = "Bot 2", .pos = {1, 5, 3}, .local = false, .active = true},  // height does not count
        {.name = "Bot 3", .pos = {0, 0, 1}, .local = false, .active = false},  // dead
        {.name = "Rookie", .pos = {0, 0, 2}, .local = false, .active = true},
        {.name = "Bot 4", .pos = {0, 0, 0}, .local = true, .active = true},  // ourselves, whatever the name
    };
    const ShownTank* bot = ChaseTarget(tanks, "Bot");
    ASSERT_NE(bot, nullptr);
    // On the ground Bot 2 is about 3.2 from the local tank and Bot 1 is 9. Bot 3 is nearer but
    // dead.
    EXPECT_EQ(bot->name, "Bot 2");
    EXPECT_EQ(ChaseTarget(tanks, "*")->name, "Rookie");
    EXPECT_EQ(ChaseTarget(tanks, "Nobody"), nullptr);
    std::vector<ShownTank> dead = tanks;
    // The local tank must stay last in the list, as back() picks it.
    dead.back().active = false;
    EXPECT_EQ(ChaseTarget(dead, "Bot"), nullptr) << "a dead local tank chases nothing";
}

TEST(Chase, DragPointsTheStickAlongTheGroundAtFullReach) {
    // The stick's x is world X, its y world Z.
    const std::optional<glm::vec2> drag = ChaseDrag({1, 0, 1}, {1, 3, -3});
    ASSERT_TRUE(drag);
    EXPECT_NEAR(drag->x, 0.0f, 1e-4f);
    EXPECT_LT(drag->y, -20.0f) << "past the stick's dead zone";
    const std::optional<glm::vec2> diagonal = ChaseDrag({0, 0, 0}, {2, 0, 2});
    ASSERT_TRUE(diagonal);
    EXPECT_NEAR(diagonal->x, diagonal->y, 1e-4f);
    // The targets lie 4 and about 2.8 away, yet both drags have the same length.
    EXPECT_NEAR(glm::length(*diagonal), glm::length(*drag), 1e-3f) << "one speed whatever the distance";
    EXPECT_FALSE(ChaseDrag({1, 0, 1}, {1, 2, 1})) << "on one spot there is no direction";
}

}  // namespace
}  // namespace apptest
