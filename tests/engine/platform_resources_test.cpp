/*
 * Checks how resource paths are turned into file contents. A lookup takes a registered in-memory
 * entry first and then tries the roots in order, within each root by exact name and by name with
 * an extension. The roots and entries are static state, so the fixture points them at two
 * temporary folders and resets them afterwards. Paths that could leave the roots are refused with
 * a log line, while a missing file is just an empty result.
 */
#include "engine/platform/resources.h"

#include "engine/core/log.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace enginetest {

using namespace engine;

using testsupport::WriteFile;

namespace {

class ResourcesTest : public testing::Test {
protected:
    void SetUp() override { Resources::SetRoots({mFirst.Path(), mSecond.Path()}); }
    void TearDown() override { Resources::Reset(); }

    testsupport::TempDir mFirst;
    testsupport::TempDir mSecond;
    Log::Capture mLog;
};

}  // namespace

TEST_F(ResourcesTest, FindsFilesByPathWithOrWithoutExtension) {
    // The length is given explicitly because the data holds a zero byte, which would end an
    // ordinary literal.
    WriteFile(mFirst.Path() / "Export" / "Localization.bytes", std::string("\x0a\x00\x01", 3));
    WriteFile(mFirst.Path() / "Export" / "English", "exact");
    WriteFile(mFirst.Path() / "Export" / "English.txt", "with extension");

    const auto index = Resources::LoadBytes("Export/Localization");
    ASSERT_TRUE(index);
    EXPECT_EQ(*index, (ResourceBytes{0x0a, 0x00, 0x01}));
    EXPECT_EQ(Resources::LoadText("Export/English"), "exact");  // the exact name wins
    EXPECT_EQ(Resources::LoadText("Export/English.txt"), "with extension");
    EXPECT_EQ(Resources::LoadBytes("Export/Missing"), std::nullopt);
    EXPECT_EQ(Resources::LoadBytes("Export"), std::nullopt);  // a folder is not a resource
    EXPECT_FALSE(mLog.Contains("Refused"));
}

TEST_F(ResourcesTest, EarlierRootsAndRegisteredResourcesComeFirst) {
    WriteFile(mSecond.Path() / "Export" / "Fixture", "second");
    EXPECT_EQ(Resources::LoadText("Export/Fixture"), "second");
    // The first root holds only a name with an extension and the second an exact match, so root
    // order outweighs exactness.
    WriteFile(mFirst.Path() / "Export" / "Fixture.bytes", "first");
    EXPECT_EQ(Resources::LoadText("Export/Fixture"), "first");

    ASSERT_TRUE(Resources::Register("Export/Fixture", std::string_view("in memory")));
    // The path is normalised before lookup, so this spelling reaches the entry registered as
    // "Export/Fixture".
    EXPECT_EQ(Resources::LoadText("./Export//Fixture"), "in memory");
    Resources::Unregister("Export/Fixture");
    EXPECT_EQ(Resources::LoadText("Export/Fixture"), "first");

    Resources::Reset();
    EXPECT_EQ(Resources::Roots(), Resources::DefaultRoots());
    EXPECT_EQ(Resources::LoadText("Export/Fixture"), std::nullopt);
}

TEST_F(ResourcesTest, RefusesPathsThatLeaveTheResourceRoots) {
    WriteFile(mFirst.Path() / "secret", "no");
    WriteFile(mFirst.Path() / "Export" / "ok", "fine");
    // Covers absolute paths, even one inside a root, climbing with either slash, an embedded zero
    // byte and paths that name the root itself. The count 12 takes in the zero byte and the two
    // characters after it.
    for (const std::string& path :
         {std::string("/etc/passwd"), (mFirst.Path() / "secret").string(), std::string("../secret"),
          std::string("Export/../../secret"), std::string("Export/.."), std::string("Export\\..\\secret"),
          std::string("Export/ok\0/x", 12), std::string(""), std::string(".")}) {
        SCOPED_TRACE(path);
        // Cleared on each round so that every path has to produce its own refusal message.
        mLog.Sink().Clear();
        EXPECT_FALSE(Resources::IsValidPath(path));
        EXPECT_EQ(Resources::LoadBytes(path), std::nullopt);
        EXPECT_TRUE(mLog.Contains("Refused resource path"));
        EXPECT_FALSE(Resources::Register(path, std::string_view("x")));
    }
    EXPECT_TRUE(Resources::IsValidPath("Export/./ok"));
    EXPECT_EQ(Resources::LoadText("Export/./ok"), "fine");
}

}  // namespace enginetest
