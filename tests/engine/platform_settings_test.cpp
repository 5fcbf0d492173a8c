#include "engine/platform/settings.h"

#include "engine/core/log.h"
#include "platform_temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <optional>

using namespace engine;
using engine::test::ReadFile;
using engine::test::WriteFile;
namespace fs = std::filesystem;

namespace {

class SettingsTest : public testing::Test {
protected:
    void SetUp() override { Settings::SetPath(mFile); }
    void TearDown() override { Settings::Reset(); }

    // As if the program started again.
    void Reopen() { Settings::SetPath(mFile); }

    test::TempDir mDir;
    fs::path mFile = mDir.Path() / "settings.json";
    Log::Capture mLog;
};

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : mName(name) {
        if (const char* old = std::getenv(name)) mOld = old;
        if (value) ::setenv(name, value, 1); else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (mOld) ::setenv(mName, mOld->c_str(), 1); else ::unsetenv(mName);
    }

private:
    const char* mName;
    std::optional<std::string> mOld;
};

}  // namespace

TEST_F(SettingsTest, ValuesSurviveARestartAndEachSetIsOnDiskAtOnce) {
    Settings::SetString("NickName", "VIP_42");
    // Already written, without any Save().
    EXPECT_EQ(nlohmann::json::parse(ReadFile(mFile))["NickName"], "VIP_42");

    Settings::SetInt("Volume", -7);
    Settings::SetFloat("Scale", 0.75f);
    Settings::SetString("UserUUID", "");
    Reopen();
    EXPECT_EQ(Settings::GetString("NickName"), "VIP_42");
    EXPECT_EQ(Settings::GetInt("Volume"), -7);
    EXPECT_EQ(Settings::GetFloat("Scale"), 0.75f);
    EXPECT_TRUE(Settings::HasKey("UserUUID"));
    EXPECT_EQ(Settings::GetString("UserUUID", "fallback"), "");

    Settings::DeleteKey("NickName");
    Reopen();
    EXPECT_FALSE(Settings::HasKey("NickName"));
    EXPECT_EQ(Settings::GetString("NickName", "none"), "none");
}

TEST_F(SettingsTest, MissingKeysAndWrongTypesGiveTheDefault) {
    WriteFile(mFile, R"({"s": "text", "i": 12, "f": 1.5, "big": 9999999999, "neg": -9999999999, "arr": [1]})");
    Reopen();
    EXPECT_EQ(Settings::GetString("missing", "d"), "d");
    EXPECT_EQ(Settings::GetInt("s", 3), 3);
    EXPECT_EQ(Settings::GetString("i", "d"), "d");
    EXPECT_EQ(Settings::GetInt("f", 3), 3);
    EXPECT_EQ(Settings::GetFloat("i"), 12.0f);  // an integer reads as a float
    EXPECT_EQ(Settings::GetInt("big", 3), 3);
    EXPECT_EQ(Settings::GetInt("neg", 3), 3);
    EXPECT_EQ(Settings::GetFloat("arr", 2.0f), 2.0f);
    EXPECT_EQ(mLog.Count("corrupt"), 0u);
}

TEST_F(SettingsTest, StaleTemporaryFileFromACrashIsIgnored) {
    WriteFile(mFile, R"({"NickName": "old"})");
    // A write that died before its rename leaves a half-written temporary.
    WriteFile(mDir.Path() / "settings.json.tmp-AbC123", R"({"NickName": "ne)");
    Reopen();
    EXPECT_EQ(Settings::GetString("NickName"), "old");

    Settings::SetString("UserUUID", "u-1");
    Reopen();
    EXPECT_EQ(Settings::GetString("NickName"), "old");
    EXPECT_EQ(Settings::GetString("UserUUID"), "u-1");
    EXPECT_FALSE(fs::exists(mDir.Path() / "settings.json.bad"));
}

TEST_F(SettingsTest, CorruptFileIsLoggedOnceKeptAsideAndReplacedOnlyByAWrite) {
    for (const std::string& corrupt : {std::string(R"({"NickName": "ab)"), std::string("[1, 2]"), std::string(),
                                      std::string("\xff\xfe{}")}) {
        SCOPED_TRACE(corrupt);
        fs::remove(mDir.Path() / "settings.json.bad");
        WriteFile(mFile, corrupt);
        mLog.Sink().Clear();
        Reopen();
        EXPECT_EQ(Settings::GetString("NickName", "d"), "d");
        EXPECT_FALSE(Settings::HasKey("NickName"));
        EXPECT_EQ(mLog.Count("corrupt"), 1u);
        // Reading leaves the file as it was.
        EXPECT_EQ(ReadFile(mFile), corrupt);

        Settings::SetString("NickName", "new");
        EXPECT_EQ(ReadFile(mDir.Path() / "settings.json.bad"), corrupt);
        Reopen();
        EXPECT_EQ(Settings::GetString("NickName"), "new");
        EXPECT_EQ(mLog.Count("corrupt"), 1u);
    }
}

TEST_F(SettingsTest, FailedWriteKeepsTheValueForALaterSave) {
    // A regular file where the folder should be makes every write fail.
    const fs::path blocked = mDir.Path() / "blocked";
    WriteFile(blocked, "not a folder");
    Settings::SetPath(blocked / "settings.json");
    Settings::SetString("NickName", "kept");
    EXPECT_TRUE(mLog.Contains("Cannot create settings folder"));
    EXPECT_EQ(Settings::GetString("NickName"), "kept");
    EXPECT_FALSE(Settings::Save());

    fs::remove(blocked);
    EXPECT_TRUE(Settings::Save());
    Settings::SetPath(blocked / "settings.json");
    EXPECT_EQ(Settings::GetString("NickName"), "kept");
    // Nothing but the file itself is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(blocked), fs::directory_iterator()), 1);
}

TEST_F(SettingsTest, CreatesMissingFoldersAndSurvivesTextThatIsNotUtf8) {
    const fs::path nested = mDir.Path() / "a" / "b" / "settings.json";
    Settings::SetPath(nested);
    Settings::SetString("NickName", std::string("ab\xe4", 3));  // cut mid-character
    Settings::SetPath(nested);
    EXPECT_EQ(Settings::GetString("NickName"), "ab\xef\xbf\xbd");  // U+FFFD in place of the bad byte
}

TEST(SettingsPath, DefaultFollowsTheConfigFolderRules) {
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg/config");
        EXPECT_EQ(Settings::DefaultPath(), fs::path("/xdg/config/tankbattle/settings.json"));
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored");
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(Settings::DefaultPath(), fs::path("/home/someone/.config/tankbattle/settings.json"));
    }
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", "/home/other");
    Settings::Reset();
    EXPECT_EQ(Settings::Path(), fs::path("/home/other/.config/tankbattle/settings.json"));
    Settings::SetPath("/elsewhere/s.json");
    EXPECT_EQ(Settings::Path(), fs::path("/elsewhere/s.json"));
    Settings::Reset();
}
