#include "server/step_pacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace servertest {

using server::StepPacer;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// A client that moves every frame, its moves delayed 0.05 s plus 0..jitter on
// the way in, their order kept. Move() returns the move's arrival.
struct Link {
    StepPacer pacer;
    std::mt19937 rng{11};
    double clientTime = 0.0;  // the client's move clock
    double sent = 100.0;      // match time the move leaves
    double last = 0.0;        // arrival of the move before
    double Move(double jitter) {
        clientTime += kFrame;
        sent += kFrame;
        last = std::max(last, sent + 0.05 + std::uniform_real_distribution<double>(0.0, jitter)(rng));
        pacer.Observe(last, clientTime);
        return last;
    }
};

TEST(StepPacer, HoldsEarlyStepsBackByTheLinksJitterSoTheyGoOutEvenly) {
    Link link;
    for (int i = 0; i < 120; ++i) link.Move(0.09);
    // Steps go out evenly: each due at its client time plus one offset, the
    // least seen plus most of the jitter.
    EXPECT_GT(link.pacer.Spread(), 0.06);
    EXPECT_LE(link.pacer.Spread(), 0.09);
    int heldPast = 0;
    for (int i = 0; i < 120; ++i) {
        const double arrival = link.Move(0.09);
        const double due = link.pacer.DueAt(link.clientTime);
        EXPECT_GE(due, link.sent + 0.05 - 1e-9);  // never before the quickest trip
        if (due > arrival) ++heldPast;
        EXPECT_LE(due, arrival + 0.09 + 1e-9);
    }
    EXPECT_GT(heldPast, 60);  // most steps wait for the late ones after them
}

TEST(StepPacer, AClientThatStoodStillKeepsItsPaceAndAStalledLinkHoldsNothingUp) {
    Link link;
    for (int i = 0; i < 120; ++i) link.Move(0.09);
    const double spread = link.pacer.Spread();

    // Standing still stops the move clock: the offset jumps by the wait,
    // which is not jitter, and the steps after it are paced as before.
    link.sent += 0.6;
    for (int i = 0; i < 5; ++i) {
        const double arrival = link.Move(0.09);
        EXPECT_DOUBLE_EQ(link.pacer.Spread(), spread);
        EXPECT_LE(link.pacer.DueAt(link.clientTime), arrival + 0.09 + 1e-9);
        EXPECT_GE(link.pacer.DueAt(link.clientTime), link.sent + 0.05 - 1e-9);
    }

    // A second's stall on the way in: the held-up moves arrive together.
    // The oldest of them go out at once and none waits longer than the
    // spread's cap.
    const double clientBefore = link.clientTime;
    const double arrival = link.sent + 1.0 + 0.05 + 0.09;
    for (int i = 0; i < 60; ++i) {
        link.clientTime += kFrame;
        link.sent += kFrame;
        link.pacer.Observe(arrival, link.clientTime);
    }
    EXPECT_LE(link.pacer.DueAt(clientBefore + kFrame), arrival);
    EXPECT_LE(link.pacer.DueAt(link.clientTime), arrival + StepPacer::kMaxSpreadSeconds + 1e-9);
}

TEST(StepPacer, StepsWithoutAClientTimeOrAnyMoveSeenAreDueAtOnce) {
    StepPacer pacer;
    EXPECT_EQ(pacer.DueAt(3.0), -INFINITY);  // nothing seen yet
    pacer.Observe(10.0, 2.0);
    pacer.Observe(NAN, 2.1);  // ignored
    EXPECT_EQ(pacer.DueAt(-INFINITY), -INFINITY);  // a bot's step
    EXPECT_DOUBLE_EQ(pacer.DueAt(2.0), 10.0);
    pacer.Reset();
    EXPECT_EQ(pacer.DueAt(2.0), -INFINITY);
}

}  // namespace

}  // namespace servertest
