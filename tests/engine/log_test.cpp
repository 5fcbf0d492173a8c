/*
 * Checks level filtering, nesting, thread use and level names of the log. A Log::Capture takes the
 * place of the current sinks while it lives and keeps the lines for the test to search.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <thread>

namespace enginetest {

using engine::Log;
using engine::LogLevel;

TEST(Log, CaptureSeesLinesAtOrAboveLevel) {
    Log::Capture capture(LogLevel::Info);
    Log::Debug("net", "hidden {}", 1);
    Log::Info("net", "Push Fail|{}", 1);
    Log::Error("net", "Invalid Size|{}", 0);
    EXPECT_FALSE(capture.Contains("hidden"));
    EXPECT_TRUE(capture.Contains("Push Fail|1"));
    auto lines = capture.Sink().Lines();
    // Stops the test here on a wrong size, since lines[1] would otherwise read out of range.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].tag, "net");
    EXPECT_EQ(lines[1].level, LogLevel::Error);
}

TEST(Log, CaptureRestoresPreviousSinks) {
    Log::Capture outer;
    {
        Log::Capture inner;
        // Goes to the innermost capture only. The end of the block gives the sinks back to outer.
        Log::Info("t", "inner");
        EXPECT_TRUE(inner.Contains("inner"));
    }
    Log::Info("t", "outer");
    EXPECT_TRUE(outer.Contains("outer"));
    EXPECT_FALSE(outer.Contains("inner"));
}

TEST(Log, ManyThreadsLogWithoutLoss) {
    Log::Capture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Takes t by value, since the loop changes it while threads run. 4 threads * 250 lines =
        // 1000.
        threads.emplace_back([t] {
            for (int i = 0; i < 250; ++i) Log::Info("mt", "line {} {}", t, i);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(capture.Count("line "), 1000u);
}

TEST(Log, ParsesLevelNames) {
    LogLevel l{};
    EXPECT_TRUE(engine::ParseLogLevel("warn", l));
    EXPECT_EQ(l, LogLevel::Warning);
    EXPECT_FALSE(engine::ParseLogLevel("loud", l));
}

}  // namespace enginetest
