// The client's window and screenshot options, and a headless run that
// takes its pictures offscreen.

#include <gtest/gtest.h>

#include <SDL_image.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/client_options.h"
#include "app/client_run.h"
#include "frontend/frontend.h"
#include "frontend/screenshot_path.h"
#include "tests/app/parse_options.h"
#include "tests/support/temp_dir.h"

namespace frontendtest {

using namespace app;
using apptest::Parse;
using apptest::Parsed;

namespace {

TEST(WindowOptions, WindowByDefaultAndTheScreenshotOptionsAreRead) {
    Parsed p = Parse({});
    // exitCode is an optional: empty means the options were accepted and the run may go on, set
    // means the program should leave with that code.
    ASSERT_FALSE(p.outcome.exitCode);
    EXPECT_FALSE(p.options.headless);
    EXPECT_TRUE(p.options.screenshotFile.empty());
    EXPECT_FALSE(p.options.screenshotAt);
    EXPECT_FALSE(p.options.screenshotEvery);

    p = Parse({"--window", "640x360", "--screenshot", "/tmp/a.png", "--screenshot-at", "2.5", "--screenshot-every",
               "0.5", "/tmp/s-{}.png"});
    ASSERT_FALSE(p.outcome.exitCode) << p.err;
    EXPECT_EQ(p.options.screenWidth, 640);
    EXPECT_EQ(p.options.screenHeight, 360);
    EXPECT_EQ(p.options.screenshotFile, "/tmp/a.png");
    // 2.5, like 0.5 below, is exact in binary, so plain equality is enough for the parsed numbers.
    EXPECT_EQ(p.options.screenshotAt, 2.5);
    EXPECT_EQ(p.options.screenshotEvery, 0.5);
    EXPECT_EQ(p.options.screenshotPattern, "/tmp/s-{}.png");

    // --window and --screen are one option; the later value wins.
    p = Parse({"--screen", "800x600", "--window", "300x200", "--screenshot-every", "1", "a{}.png",
               "--screenshot-every", "2", "b{}.png"});
    ASSERT_FALSE(p.outcome.exitCode) << p.err;
    EXPECT_EQ(p.options.screenWidth, 300);
    // A repeated --screenshot-every replaces its interval and its pattern together, so 2 goes with
    // b{}.png and nothing of the first pair is left.
    EXPECT_EQ(p.options.screenshotEvery, 2.0);
    EXPECT_EQ(p.options.screenshotPattern, "b{}.png");
}

TEST(WindowOptions, BadScreenshotValuesExitWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        // A piece of the expected error text, searched for in p.err, so the rest of the wording
        // may change freely.
        const char* message;
    };
    // Every element spells out Case so that the braced list has a type to deduce; its array lives
    // until the loop ends. Each args list needs at least one entry, because c.args[0] labels a
    // failure.
    for (const Case& c : {
             Case{{"--screenshot-at", "1"}, "--screenshot"},  // needs the file
             Case{{"--screenshot", "a.png", "--screenshot-at", "-1"}, "--screenshot-at"},
             Case{{"--screenshot", ""}, "empty"},
             Case{{"--screenshot-every", "0.5"}, "--screenshot-every"},
             Case{{"--screenshot-every", "0", "s{}.png"}, "0.01 to 3600"},
             Case{{"--screenshot-every", "fast", "s{}.png"}, "0.01 to 3600"},
             Case{{"--screenshot-every", "1", "shot.png"}, "{}"},
             Case{{"--window", "0x10"}, "WxH"},
         }) {
        Parsed p = Parse(c.args);
        // This must be an ASSERT: the next line dereferences the optional, which is undefined when
        // it is empty.
        ASSERT_TRUE(p.outcome.exitCode) << c.args[0];
        EXPECT_EQ(*p.outcome.exitCode, 2);
        EXPECT_NE(p.err.find(c.message), std::string::npos) << p.err;
    }
}

TEST(ShotPath, NumbersReplaceTheTokenOrGoBeforeTheExtension) {
    EXPECT_EQ(frontend::ShotPath("/tmp/s-{}.png", 3), "/tmp/s-0003.png");
    // Only the first token is replaced, and four digits are a minimum width: 3 is padded to 0003
    // while 12345 is kept whole.
    EXPECT_EQ(frontend::ShotPath("{}{}.png", 12345), "12345{}.png");
    EXPECT_EQ(frontend::ShotPath("/tmp/shot.png", 1), "/tmp/shot-0001.png");
    // The dot in the directory name does not count as an extension, so the number goes at the very
    // end.
    EXPECT_EQ(frontend::ShotPath("/tmp.d/shot", 1), "/tmp.d/shot-0001");
    EXPECT_EQ(frontend::ShotPath("%s%n.png", 0), "%s%n-0000.png") << "nothing but {} is special";
}

// Gives -1 when the file is missing or is not a readable image, so one comparison with the
// expected width checks both that the shot exists and that it has the right size.
int Width(const std::string& png) {
    SDL_Surface* s = IMG_Load(png.c_str());
    if (!s) return -1;
    const int w = s->w;
    SDL_FreeSurface(s);
    return w;
}

TEST(HeadlessScreenshots, AHeadlessRunDrawsItsShotsOffscreen) {
    const testsupport::TempDir temp("tb-shots");
    const std::filesystem::path& dir = temp.Path();
    ClientOptions o;
    o.headless = true;
    o.fixedDt = 0.05;
    o.frames = 10;  // 0.5 s
    o.screenWidth = 320;
    o.screenHeight = 180;
    o.logLevel = engine::LogLevel::Warning;
    o.settingsFile = (dir / "settings.json").string();
    o.reachability = ReachabilityOverride::None;
    o.screenshotFile = (dir / "end.png").string();
    o.screenshotEvery = 0.2;
    o.screenshotPattern = (dir / "s-{}.png").string();
    EXPECT_EQ(RunClient(o), 0);
    EXPECT_EQ(Width((dir / "end.png").string()), 320);
    // At 0.05, 0.2 and 0.4 s (the first frame, then every 0.2 s).
    EXPECT_EQ(Width((dir / "s-0000.png").string()), 320);
    EXPECT_EQ(Width((dir / "s-0002.png").string()), 320);
    // The next shot would be due at 0.6 s, but ten frames of 0.05 s end at 0.5 s, so the numbers
    // stop at 0002.
    EXPECT_FALSE(std::filesystem::exists(dir / "s-0003.png"));

    // A shot that cannot be written fails the run.
    o.screenshotEvery.reset();
    // Nothing creates missing-dir, so saving fails. With the periodic shots switched off above,
    // this file is the only picture left that can cause the exit code 1.
    o.screenshotFile = (dir / "missing-dir" / "end.png").string();
    o.frames = 1;
    EXPECT_EQ(RunClient(o), 1);
    std::filesystem::remove_all(dir);
}

// A display that is named but not there: the run says so and ends with
// the code scripts/play falls back to a headless run on.
TEST(WindowRun, AnUnreachableDisplayIsNamedAndEndsWithTheNoWindowCode) {
    setenv("DISPLAY", ":97", 1);
    unsetenv("WAYLAND_DISPLAY");
    // Naming the driver keeps SDL from trying another one that might open a window without the X
    // display.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    frontend::Frontend view;
    std::string error;
    EXPECT_FALSE(view.Open({.mode = frontend::FrontendMode::Window}, error));
    EXPECT_NE(error.find("the display :97 (DISPLAY) cannot be reached"), std::string::npos) << error;
    ClientOptions o;
    o.frames = 1;
    EXPECT_EQ(RunClient(o), kNoWindowExitCode);
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace frontendtest
