/*
 * Pins the trace's JSON lines: the member order and null values ToJson gives a sample, and how
 * TraceWriter picks frames, appends sections and writes one object per line. A writer is opened
 * with a path and an interval, asked with Due before each Write, and closed before the file is
 * read back.
 */
#include "app/trace_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace apptest {

using namespace app;

namespace {

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

TEST(TraceWriter, LineHasTheMembersInOrder) {
    TraceSample s{.frame = 3, .time = 0.5, .dt = 0.25, .loginState = 10, .scenes = {"UIBattle", "SceneTemplate"},
                  .connected = true, .pingMs = 12.5, .tips = std::nullopt};
    EXPECT_EQ(ToJson(s).dump(),
              R"({"frame":3,"time":0.5,"dt":0.25,"login_state":10,"scenes":["UIBattle","SceneTemplate"],)"
              R"("connected":true,"ping_ms":12.5,"tips":null})");
    // The dump would show NaN as null anyway, but is_null() looks at the stored value, so ToJson
    // itself has to store null.
    s.pingMs = std::nan("");
    s.tips = "Please check your network connection.";
    const auto j = ToJson(s);
    EXPECT_TRUE(j["ping_ms"].is_null());
    EXPECT_EQ(j["tips"], "Please check your network connection.");
}

TEST(TraceWriter, WritesEveryNthFrameWithSections) {
    const testsupport::TempDir temp("tb-trace-writer");
    const std::string path = (temp.Path() / "trace.jsonl").string();
    TraceWriter w;
    std::string error;
    ASSERT_TRUE(w.Open(path, 3, error)) << error;
    w.AddSection([](nlohmann::ordered_json& line) { line["tanks"] = nlohmann::ordered_json::array(); });
    for (int64_t f = 1; f <= 7; ++f) {
        if (w.Due(f)) {
            TraceSample s;
            s.frame = f;
            // The byte 0xff is never valid UTF-8, and the JSON library's dump throws on it by
            // default. The line must still be written, with tips as a string.
            s.tips = std::string("bad \xff byte");
            w.Write(s);
        }
    }
    w.Close();
    const auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 3u);  // frames 1, 4, 7
    for (const auto& l : lines) {
        // Parsed as ordered_json, because plain json sorts its keys and back() would then give
        // "tips".
        const auto j = nlohmann::ordered_json::parse(l);
        EXPECT_EQ(j.back(), nlohmann::ordered_json::array());  // the section comes last
        EXPECT_TRUE(j["tips"].is_string());
    }
    EXPECT_EQ(nlohmann::json::parse(lines[1])["frame"], 4);
}

TEST(TraceWriter, UnwritablePathIsAnError) {
    TraceWriter w;
    std::string error;
    EXPECT_FALSE(w.Open("/nonexistent/dir/t.jsonl", 1, error));
    // After a failed Open no frame is due, so a caller that asks Due first writes nothing.
    EXPECT_FALSE(w.Due(1));
}

}  // namespace
}  // namespace apptest
