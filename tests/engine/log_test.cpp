#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/temp_dir.h"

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

// A peer's text that clears the screen, rings the bell, backs over what
// came before and starts a forged line of its own.
TEST(Log, EveryLineReachesTheSinksWithItsControlCharactersEscaped) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
        {"bye\n12:00:00.000 E [net] forged", "bye\\n12:00:00.000 E [net] forged"},
        {"a\rb\tc", "a\\rb\\tc"},
        {std::string("nul\0bell\a\bback\x7f", 15), "nul\\x00bell\\x07\\x08back\\x7f"},
        {"c1 \xc2\x9b" "2J", "c1 \\u009b2J"},             // the one-byte CSI, as UTF-8
        {"bad \xff\xc3 utf-8", "bad \\xff\\xc3 utf-8"},   // not UTF-8: each byte escaped
        {"très bien, 素晴らしい 🎉", "très bien, 素晴らしい 🎉"},  // text stays as it is
    };
    Log::Capture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(engine::EscapeControlCharacters(c.in), c.out);
        Log::Info("net", "WebSocket closed|{}", c.in);
        EXPECT_EQ(capture.Sink().Lines().back().message, "WebSocket closed|" + c.out);
    }

    // And so in the log file and on the terminal.
    const testsupport::TempDir dir("tb-log");
    const std::string file = (dir.Path() / "client.log").string();
    Log::UseDefaultSinks(file);
    Log::Info("net", "WebSocket closed|{}", "\x1b[2J\a\nforged");
    Log::UseDefaultSinks();  // closes the file
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("WebSocket closed|\\x1b[2J\\x07\\nforged\n"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find('\x1b'), std::string::npos);
}

TEST(Log, PeerTextIsCutAndAddressesLoseTheirQuery) {
    EXPECT_EQ(engine::PeerText("thanks"), "thanks");
    const std::string answer(1000000, 'x');
    EXPECT_EQ(engine::PeerText(answer), std::string(300, 'x') + "… (999700 more bytes)");
    // Never through the middle of a character: "é" is two bytes.
    EXPECT_EQ(engine::PeerText("ééé", 3), "é… (4 more bytes)");

    struct Case {
        const char* in;
        const char* out;
    };
    const Case urls[] = {
        {"wss://game.example:8443/game?token=s3cret&room=1", "wss://game.example:8443/game"},
        {"ws://user:pass@127.0.0.1:8080/ws#frag", "ws://127.0.0.1:8080/ws"},
        {"ws://127.0.0.1:8080?token=x", "ws://127.0.0.1:8080"},
        {"http://127.0.0.1/feedback/feedback.php", "http://127.0.0.1/feedback/feedback.php"},
    };
    for (const Case& c : urls) EXPECT_EQ(engine::UrlForLog(c.in), c.out) << c.in;
}

std::chrono::steady_clock::time_point gNow{};
std::chrono::steady_clock::time_point FakeNow() { return gNow; }

TEST(Log, ALineRepeatedWithinASecondIsWrittenOnceAndCounted) {
    Log::Capture capture(LogLevel::Trace, /*coalesce=*/true);
    Log::SetClock(&FakeNow);
    using std::chrono::milliseconds;
    gNow = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < 1000; ++i) Log::Error("net", "Deserialize fail---{}", "missing iCmd");
    Log::Error("login", "Deserialize fail---missing iCmd");  // another tag: a line of its own
    Log::Warning("net", "Deserialize fail---missing iCmd");  // another level too
    Log::Error("net", "Invalid Parse Pkg|{}|{}", -1, 1);
    gNow += milliseconds(900);
    for (int i = 0; i < 24; ++i) Log::Error("net", "Deserialize fail---missing iCmd");
    EXPECT_EQ(capture.Sink().Lines().size(), 4u) << "one of each";

    // The second is over: the count comes with the next line written, and
    // the repeat starts a second of its own.
    gNow += milliseconds(200);
    Log::Error("net", "Deserialize fail---missing iCmd");
    EXPECT_EQ(capture.Count("Deserialize fail---missing iCmd … 1023 more in the last second"), 1u);
    EXPECT_EQ(capture.Count("more in the last second"), 1u) << "the other lines came once";
    EXPECT_EQ(capture.Sink().Lines().back().message, "Deserialize fail---missing iCmd");
    Log::Error("net", "Deserialize fail---missing iCmd");
    Log::FlushRepeats();  // the end of a run: what is held is told
    EXPECT_EQ(capture.Count("Deserialize fail---missing iCmd … 1 more in the last second"), 1u);
    EXPECT_EQ(capture.Sink().Lines().size(), 7u);
    Log::SetClock(nullptr);
}

TEST(Log, ParsesLevelNames) {
    LogLevel l{};
    EXPECT_TRUE(engine::ParseLogLevel("warn", l));
    EXPECT_EQ(l, LogLevel::Warning);
    EXPECT_FALSE(engine::ParseLogLevel("loud", l));
}

}  // namespace enginetest
