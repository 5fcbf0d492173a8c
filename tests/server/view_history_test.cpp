// What the players were shown of a tank: its sent path, read back at a
// moment, and how long it is kept.

#include "server/player.h"
#include "server/view_history.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace servertest {

using namespace server;

namespace {

TEST(ViewHistory, ATankIsShownStraightBetweenThePointsItWasSent) {
    ViewHistory view(1.0);
    view.Placed(7, 1.0, {0, 0, 0});
    view.Sent(7, 1.1, {1, 0, 0});
    view.Sent(7, 1.3, {1, 0, 2});
    struct Case {
        double at;
        glm::vec3 shown;
    };
    for (const Case& c : {Case{1.0, {0, 0, 0}}, Case{1.05, {0.5f, 0, 0}}, Case{1.2, {1, 0, 1}},
                          Case{1.3, {1, 0, 2}}, Case{9.0, {1, 0, 2}}}) {
        const std::optional<glm::vec3> shown = view.ShownAt(7, c.at);
        ASSERT_TRUE(shown) << c.at;
        EXPECT_NEAR(shown->x, c.shown.x, 1e-5f) << c.at;
        EXPECT_NEAR(shown->z, c.shown.z, 1e-5f) << c.at;
    }
    EXPECT_FALSE(view.ShownAt(7, 0.5)) << "before it was placed";
    EXPECT_FALSE(view.ShownAt(8, 1.0)) << "a tank never sent";

    // Placed anew (a revive): before that, the tank shown was not this one.
    view.Placed(7, 2.0, {9, 0, 9});
    EXPECT_FALSE(view.ShownAt(7, 1.5));
    EXPECT_EQ(*view.ShownAt(7, 2.5), glm::vec3(9, 0, 9));
}

TEST(ViewHistory, PathsAreKeptForTheWindowAndForgottenOnceTheirTankHasGone) {
    ViewHistory view(1.0);
    std::vector<std::unique_ptr<Player>> players;
    players.push_back(std::make_unique<Player>());
    players.back()->mHandle = 7;
    view.Placed(7, 0.0, {0, 0, 0});
    for (int i = 1; i <= 50; ++i) {
        view.Sent(7, 0.1 * i, {0.1f * static_cast<float>(i), 0, 0});
        view.RecordTick(0.1 * i, players);
    }
    // The last point older than the window stays: the tank was shown there until the next.
    const ViewHistory::Path& path = view.Paths().at(7);
    EXPECT_NEAR(path.front().mTime, 3.9, 1e-9);
    EXPECT_NEAR(view.ShownAt(7, 4.0)->x, 4.0f, 1e-5f);
    EXPECT_EQ(view.Ticks().size(), 11u);

    players.clear();
    view.RecordTick(5.5, players);
    EXPECT_EQ(view.Paths().count(7), 1u) << "someone may still be shown it";
    view.RecordTick(6.1, players);
    EXPECT_EQ(view.Paths().count(7), 0u);
}

}  // namespace
}  // namespace servertest
