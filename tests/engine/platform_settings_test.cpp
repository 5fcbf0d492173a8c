#include "engine/platform/settings.h"

#include "engine/core/log.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <vector>

namespace enginetest {

using namespace engine;

using testsupport::ReadFile;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

class SettingsTest : public testing::Test {
protected:
    void SetUp() override { Settings::SetPath(mFile); }
    void TearDown() override { Settings::Reset(); }

    // As if the program started again.
    void Reopen() { Settings::SetPath(mFile); }

    testsupport::TempDir mDir;
    // Initialised from `mDir`, so it has to be declared after it.
    fs::path mFile = mDir.Path() / "settings.json";
    Log::Capture mLog;
};

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : mName(name) {
        // The old value is copied before the variable changes. If there was none, `mOld` stays
        // empty and the destructor unsets the variable instead of leaving it empty.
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
    // 0.75 is exact in binary, so it can be compared for equality after passing through text.
    Settings::SetFloat("Scale", 0.75f);
    Settings::SetString("UserUUID", "");
    Reopen();
    EXPECT_EQ(Settings::GetString("NickName"), "VIP_42");
    EXPECT_EQ(Settings::GetInt("Volume"), -7);
    EXPECT_EQ(Settings::GetFloat("Scale"), 0.75f);
    // A stored empty string counts as a value, so the key exists and the fallback is not used.
    EXPECT_TRUE(Settings::HasKey("UserUUID"));
    EXPECT_EQ(Settings::GetString("UserUUID", "fallback"), "");

    Settings::DeleteKey("NickName");
    Reopen();
    EXPECT_FALSE(Settings::HasKey("NickName"));
    EXPECT_EQ(Settings::GetString("NickName", "none"), "none");
}

TEST_F(SettingsTest, MissingKeysAndWrongTypesGiveTheDefault) {
    // The two large numbers do not fit a 32-bit integer, so `GetInt` gives the default rather than
    // a truncated value. Conversion goes one way: 12 reads as 12.0f, but 1.5 does not read as an
    // integer.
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
    // No backup appears, because the damaged temporary was never taken for the settings file
    // itself.
    EXPECT_FALSE(fs::exists(mDir.Path() / "settings.json.bad"));
}

// Writes killed before their rename leave temporaries; the next start removes
// them (and only them).
TEST_F(SettingsTest, LeftoverTemporariesAreRemovedAtStart) {
    WriteFile(mFile, R"({"NickName": "old"})");
    for (const char* name : {"settings.json.tmp-AbC123", "settings.json.tmp-x9"})
        WriteFile(mDir.Path() / name, std::string(200000, 'x'));
    // It has the same kind of suffix but belongs to another file, so cleaning must match the full
    // settings name and not just ".tmp-".
    WriteFile(mDir.Path() / "other.json.tmp-AbC123", "{}");
    Reopen();
    EXPECT_EQ(Settings::GetString("NickName"), "old");
    EXPECT_FALSE(fs::exists(mDir.Path() / "settings.json.tmp-AbC123"));
    EXPECT_FALSE(fs::exists(mDir.Path() / "settings.json.tmp-x9"));
    EXPECT_TRUE(fs::exists(mDir.Path() / "other.json.tmp-AbC123"));
    EXPECT_TRUE(fs::exists(mFile));
}

TEST_F(SettingsTest, ASymbolicLinkIsWrittenThroughToItsTarget) {
    const fs::path target = mDir.Path() / "real" / "mine.json";
    WriteFile(target, R"({"NickName": "old"})");
    // The link target is relative and is resolved against the folder of the link, not the working
    // directory.
    fs::create_symlink("real/mine.json", mFile);
    Reopen();
    EXPECT_EQ(Settings::GetString("NickName"), "old");
    Settings::SetString("NickName", "new");
    // A rename onto the link's own path would have replaced the link with a regular file and left
    // the target with the old text.
    EXPECT_TRUE(fs::is_symlink(mFile));
    EXPECT_EQ(nlohmann::json::parse(ReadFile(target))["NickName"], "new");
}

// A folder given as the settings file is never renamed or replaced.
TEST_F(SettingsTest, AFolderForTheFileIsRefused) {
    fs::create_directories(mFile);
    WriteFile(mFile / "keep.txt", "mine");
    Reopen();
    Settings::SetString("NickName", "x");
    EXPECT_TRUE(mLog.Contains("is a directory"));
    EXPECT_FALSE(Settings::Save());
    EXPECT_EQ(Settings::GetString("NickName"), "x");  // held for the run
    EXPECT_TRUE(fs::is_directory(mFile));
    EXPECT_EQ(ReadFile(mFile / "keep.txt"), "mine");
    EXPECT_FALSE(fs::exists(mDir.Path() / "settings.json.bad"));
}

// Each unreadable file is kept: a later one never replaces an earlier backup.
TEST_F(SettingsTest, BackupsOfUnreadableFilesAreNumbered) {
    const std::vector<std::string> corrupt{"{1", "{2", "{3"};
    for (const std::string& text : corrupt) {
        WriteFile(mFile, text);
        Reopen();
        // The write is what moves the corrupt file aside; reopening alone would leave it in place
        // and the next round would overwrite it. The first backup has no number and the second is
        // ".bad.2".
        Settings::SetString("NickName", "n");
    }
    EXPECT_EQ(ReadFile(mDir.Path() / "settings.json.bad"), "{1");
    EXPECT_EQ(ReadFile(mDir.Path() / "settings.json.bad.2"), "{2");
    EXPECT_EQ(ReadFile(mDir.Path() / "settings.json.bad.3"), "{3");
}

// A value another getter's type cannot read is logged, and the file is kept
// aside at the next write as a corrupt one would be; nothing else is lost.
TEST_F(SettingsTest, AValueOfTheWrongTypeIsLoggedAndTheFileKeptAside) {
    const std::string original = R"({"NickName": 5, "UserUUID": "u-1"})";
    WriteFile(mFile, original);
    Reopen();
    EXPECT_EQ(Settings::GetString("NickName", "d"), "d");
    // Read twice on purpose: the message must appear once per value, not once per read.
    EXPECT_EQ(Settings::GetString("NickName", "d"), "d");
    EXPECT_EQ(mLog.Count("Settings value NickName is not a string"), 1u);
    // Writing an unrelated key is enough to trigger the backup, and the mistyped value itself is
    // carried over into the new file.
    Settings::SetString("Other", "o");
    EXPECT_EQ(ReadFile(mDir.Path() / "settings.json.bad"), original);
    Reopen();
    EXPECT_EQ(Settings::GetString("UserUUID"), "u-1");
    EXPECT_EQ(Settings::GetInt("NickName"), 5);
    EXPECT_EQ(Settings::GetString("Other"), "o");
}

TEST_F(SettingsTest, CorruptFileIsLoggedOnceKeptAsideAndReplacedOnlyByAWrite) {
    // The four cases are a truncated object, valid JSON that is not an object, an empty file and
    // bytes that are not UTF-8.
    for (const std::string& corrupt : {std::string(R"({"NickName": "ab)"), std::string("[1, 2]"), std::string(),
                                      std::string("\xff\xfe{}")}) {
        SCOPED_TRACE(corrupt);
        // Without this the next backup would get a numbered name and the check below would read
        // the one from the previous round.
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
        // Still one message after the second reopen, since the write left a readable file.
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
    // Nothing but the file itself and its lock is left behind.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(blocked)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"settings.json", "settings.json.lock"}));
}

// Another running client owns the file (holds its lock): this one reads a
// copy, says so once, never writes the file, and leaves the temporaries
// alone, since one may be the owner's write in progress.
TEST_F(SettingsTest, AFileOwnedByAnotherClientIsOnlyReadIntoMemory) {
    const std::string original = R"({"NickName": "first", "UserUUID": "u-first"})";
    WriteFile(mFile, original);
    WriteFile(mDir.Path() / "settings.json.tmp-Wr1teN", R"({"NickName": "fir)");
    const int owner = ::open((mFile.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(owner, 0);
    ASSERT_EQ(::flock(owner, LOCK_EX | LOCK_NB), 0);
    Reopen();
    EXPECT_EQ(Settings::GetString("NickName"), "first");
    EXPECT_TRUE(Settings::InMemoryOnly());
    Settings::SetString("UserUUID", "u-second");
    Settings::DeleteKey("NickName");
    EXPECT_TRUE(Settings::Save());
    EXPECT_EQ(Settings::GetString("UserUUID"), "u-second");
    EXPECT_FALSE(Settings::HasKey("NickName"));
    EXPECT_EQ(ReadFile(mFile), original);
    EXPECT_TRUE(fs::exists(mDir.Path() / "settings.json.tmp-Wr1teN"));
    EXPECT_EQ(mLog.Count("in use by another running client"), 1u);

    // Once the owner is gone, the next start owns the file again.
    ::close(owner);
    Reopen();
    EXPECT_FALSE(Settings::InMemoryOnly());
    EXPECT_FALSE(fs::exists(mDir.Path() / "settings.json.tmp-Wr1teN"));
    Settings::SetString("NickName", "second");
    EXPECT_EQ(nlohmann::json::parse(ReadFile(mFile))["NickName"], "second");
}

// Where no lock can be taken (here a folder stands where it would go) the
// file is used as before, but only temporaries old enough to be leftovers
// are removed: a fresh one may be another client's write in progress.
TEST_F(SettingsTest, WithoutALockOnlyOldTemporariesAreRemoved) {
    fs::create_directories(mFile.string() + ".lock");
    const fs::path fresh = mDir.Path() / "settings.json.tmp-fresh1";
    const fs::path old = mDir.Path() / "settings.json.tmp-old123";
    WriteFile(fresh, "{");
    WriteFile(old, "{");
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(1));
    Reopen();
    Settings::SetString("NickName", "kept");
    EXPECT_FALSE(Settings::InMemoryOnly());
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(nlohmann::json::parse(ReadFile(mFile))["NickName"], "kept");
}

TEST_F(SettingsTest, CreatesMissingFoldersAndSurvivesTextThatIsNotUtf8) {
    const fs::path nested = mDir.Path() / "a" / "b" / "settings.json";
    Settings::SetPath(nested);
    // E4 opens a three-byte UTF-8 sequence, but nothing follows it. The write must still succeed,
    // with the byte replaced by EF BF BD.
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
        // A relative path in this variable is ignored, so the default falls back to the folder
        // under HOME.
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored");
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(Settings::DefaultPath(), fs::path("/home/someone/.config/tankbattle/settings.json"));
    }
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", "/home/other");
    // Drops any path set earlier, so `Path()` follows the variables set just above.
    Settings::Reset();
    EXPECT_EQ(Settings::Path(), fs::path("/home/other/.config/tankbattle/settings.json"));
    Settings::SetPath("/elsewhere/s.json");
    EXPECT_EQ(Settings::Path(), fs::path("/elsewhere/s.json"));
    Settings::Reset();
}

}  // namespace enginetest
