#include "engine/core/frame_pacer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace enginetest {

using engine::FramePacer;

namespace {

struct Paced {
    int frames = 0;
    double gameTime = 0.0;
    double largestDelta = 0.0;
};

// `seconds` of a display at `hz`, its frames jittered by up to `jitter`
// seconds either way.
Paced Display(FramePacer& pacer, double hz, double seconds, double jitter = 0.0, double start = 0.0) {
    Paced run;
    const int count = static_cast<int>(std::lround(seconds * hz));
    for (int i = 0; i < count; ++i) {
        const double wobble = jitter * std::sin(i * 2.399963);  // spread over the range, repeatably
        if (const std::optional<double> dt = pacer.OnDisplayFrame(start + i / hz + wobble)) {
            ++run.frames;
            run.gameTime += *dt;
            run.largestDelta = std::max(run.largestDelta, *dt);
        }
    }
    return run;
}

}  // namespace

TEST(FramePacerTest, DisplaysAtAndAboveTheTargetRunItsRate) {
    const struct {
        double hz;
        double jitter;
        int low, high;  // frames in 10 s
    } cases[] = {
        {60.0, 0.0, 599, 601},
        {60.0, 0.002, 598, 601},  // a display's own frames come a little early or late
        {59.94, 0.0, 598, 600},
        {90.0, 0.0, 598, 601},
        {120.0, 0.0, 599, 601},
        {144.0, 0.001, 598, 601},
        {30.0, 0.0, 299, 301},  // a slower display runs every one of its frames
    };
    for (const auto& c : cases) {
        FramePacer pacer(60);
        const Paced run = Display(pacer, c.hz, 10.0, c.jitter);
        EXPECT_GE(run.frames, c.low) << c.hz << " Hz";
        EXPECT_LE(run.frames, c.high) << c.hz << " Hz";
        // Game time follows the wall clock, whatever the display.
        EXPECT_NEAR(run.gameTime, 10.0, 0.1) << c.hz << " Hz";
    }
}

TEST(FramePacerTest, AFixedStepPacesAtItsStepAndIsEveryFramesDelta) {
    FramePacer pacer(60, 0.02);
    const Paced run = Display(pacer, 120.0, 10.0);
    EXPECT_NEAR(run.frames, 500, 1);
    EXPECT_DOUBLE_EQ(run.largestDelta, 0.02);
    EXPECT_NEAR(run.gameTime, run.frames * 0.02, 1e-9);
}

TEST(FramePacerTest, AHiddenTabComingBackNeitherLeapsNorRushes) {
    FramePacer pacer(60);
    Display(pacer, 60.0, 1.0);
    // The browser sent no frames for 5 s.
    const std::optional<double> first = pacer.OnDisplayFrame(6.0);
    ASSERT_TRUE(first.has_value());
    EXPECT_DOUBLE_EQ(*first, FramePacer::kMaxDelta);
    const Paced after = Display(pacer, 120.0, 1.0, 0.0, 6.0 + 1.0 / 120.0);
    EXPECT_NEAR(after.frames, 60, 1) << "no burst of frames to catch up";
}

TEST(FramePacerTest, NoTargetRunsEveryDisplayFrameAndTheTargetCanChange) {
    FramePacer pacer(0);
    EXPECT_EQ(Display(pacer, 120.0, 1.0).frames, 120);
    pacer.SetTargetFrameRate(30);
    EXPECT_NEAR(Display(pacer, 120.0, 1.0, 0.0, 1.0).frames, 30, 1);
}

}  // namespace enginetest
