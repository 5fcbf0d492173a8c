#include "login/reconnect_backoff.h"

#include <gtest/gtest.h>

namespace logintest {

using namespace login;

namespace {

TEST(ReconnectBackoff, ServerThatAcceptsAndClosesBacksOffToTheCap) {
    ReconnectBackoff b;
    double t = 100;
    std::vector<double> delays;
    for (int i = 0; i < 7; ++i) {
        b.OnConnected(t);
        t += 0.01;  // closed at once
        delays.push_back(b.NextDelay(t));
        t += delays.back();
    }
    EXPECT_EQ(delays, (std::vector<double>{0, 0.5, 1, 2, 4, 5, 5}));
}

TEST(ReconnectBackoff, RefusedConnectsBackOffAndALastingConnectionResets) {
    ReconnectBackoff b;
    b.OnConnected(0);
    EXPECT_EQ(b.NextDelay(60), 0);   // lost after a minute: at once
    EXPECT_EQ(b.NextDelay(60), 0.5);  // refused
    EXPECT_EQ(b.NextDelay(61), 1);    // refused
    b.OnConnected(62);
    EXPECT_EQ(b.NextDelay(63), 2);  // up for 1 s only: still backing off
    b.OnConnected(65);
    EXPECT_EQ(b.NextDelay(70), 0);  // up for 5 s: lasting
    EXPECT_EQ(b.Failures(), 1);
    b.Reset();
    EXPECT_EQ(b.NextDelay(71), 0);
}

}  // namespace
}  // namespace logintest
