/*
 * Checks the path of a text from a serialized table to the screen: resource bytes are decoded into
 * the game's row database, sorted into one dictionary per language, and looked up by key for the
 * device's language. Tests register small tables under Export/ names, run GameRes::Init, and then
 * ask LocManager or Caption for a text. Registration has to come before the load, while the
 * language may change afterwards, as it is read at lookup. The last test loads the shipped tables
 * instead.
 */
#include "framework/loc_manager.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "engine/platform/resources.h"
#include "framework/caption.h"
#include "framework/game_res.h"
#include "tests/framework/framework_fixture.h"

namespace frameworktest {

namespace {

using engine::DeviceLanguage;
using framework::GameRes;
using framework::LocManager;

// Builds the bytes of a language table. Rows go into a repeated field, so their order and any
// duplicate keys survive, which the German table below relies on.
std::string LanguageTable(const std::vector<std::pair<int, std::string>>& rows) {
    VkGame::Language table;
    for (const auto& [id, value] : rows) {
        // The row belongs to the table; the pointer is only for filling it in.
        VkGame::LanguageItem* item = table.add_mszdatalist();
        item->set_mid(id);
        item->set_mvalue(value);
    }
    return table.SerializeAsString();
}

// The index names the languages to load: a row pairs a language key with the name that, after
// Export/, is the path of its table.
std::string IndexTable(const std::vector<std::pair<int, std::string>>& rows) {
    VkGame::Localization table;
    for (const auto& [id, name] : rows) {
        VkGame::LocalizationItem* item = table.add_mszdatalist();
        item->set_mid(id);
        item->set_mlanguage(name);
    }
    return table.SerializeAsString();
}

// Keeps the texts in row order and drops the ids, so that a list can be compared in one
// expectation.
std::vector<std::string> Values(const std::vector<VkGame::LanguageItem>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.mvalue());
    return out;
}

class LocTest : public frameworktest::FrameworkTest {
protected:
    // The base fixture is set up first and torn down last. Resources and device settings are
    // process-wide, so they are reset on both sides, and no table or language override leaks from
    // one test into another.
    void SetUp() override {
        FrameworkTest::SetUp();
        engine::Resources::Reset();
        engine::Device::Reset();
        // Only what a test registers: never the tables the build ships.
        engine::Resources::SetRoots({});
    }
    void TearDown() override {
        engine::Resources::Reset();
        engine::Device::Reset();
        FrameworkTest::TearDown();
    }
};

TEST_F(LocTest, ASecondTableOfTheSameRowsIsAppendedWhenMergingAndReplacesOtherwise) {
    engine::Resources::Register("Export/A", LanguageTable({{1, "a1"}, {2, "a2"}}));
    engine::Resources::Register("Export/B", LanguageTable({{3, "b1"}}));
    GameRes& res = *GameRes::GetInstance();

    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // argument at the comma between the template arguments.
    ASSERT_TRUE((res.LoadData<VkGame::Language, VkGame::LanguageItem>("Export/A", false)));
    // Rows are fetched by their type, not by the path they came from. That is why a second table
    // of the same type has to either join or replace the first.
    auto first = res.GetData<VkGame::LanguageItem>();
    ASSERT_TRUE((res.LoadData<VkGame::Language, VkGame::LanguageItem>("Export/B", true)));
    EXPECT_EQ(Values(*res.GetData<VkGame::LanguageItem>()),
              (std::vector<std::string>{"a1", "a2", "b1"}));
    EXPECT_EQ(res.GetData<VkGame::LanguageItem>(), first)
        << "a merge grows the stored list in place";

    // The same table again without merging: a new list takes the place of the stored one, and the
    // old one lives on through first.
    ASSERT_TRUE((res.LoadData<VkGame::Language, VkGame::LanguageItem>("Export/B", false)));
    EXPECT_EQ(Values(*res.GetData<VkGame::LanguageItem>()), (std::vector<std::string>{"b1"}));
    EXPECT_EQ(Values(*first), (std::vector<std::string>{"a1", "a2", "b1"}))
        << "a holder keeps the replaced list";
}

TEST_F(LocTest, MissingAndCorruptTablesAreLoggedAndLeaveTheDatabaseAsItWas) {
    engine::Log::Capture log;
    GameRes& res = *GameRes::GetInstance();
    // Asked before any load, so that a caller can tell a table never loaded from one without rows.
    EXPECT_EQ(res.GetData<VkGame::LanguageItem>(), nullptr)
        << "never loaded is nothing, not an empty list";

    engine::Resources::Register("Export/Good", LanguageTable({{1, "kept"}}));
    // The length is given explicitly, so the string is these four bytes and does not depend on a
    // terminator.
    engine::Resources::Register("Export/Corrupt", std::string("\x0a\xff\xff\xff", 4));
    ASSERT_TRUE((res.LoadData<VkGame::Language, VkGame::LanguageItem>("Export/Good", false)));

    EXPECT_FALSE((res.LoadData<VkGame::Language, VkGame::LanguageItem>("Export/Missing", false)));
    EXPECT_TRUE(log.Contains("LoadData Export/Missing Error !!!  Please Check FileName!!!"));
    EXPECT_FALSE((res.LoadData<VkGame::Language, VkGame::LanguageItem>("Export/Corrupt", false)));
    EXPECT_EQ(log.Count("Deserialize fail---Export/Corrupt"), 1u);
    // A table of 2 MiB, well formed: far past any that ships, and seconds
    // and gigabytes to decode at 88 MB.
    engine::Resources::Register("Export/Huge", LanguageTable({{1, std::string(2 << 20, 'x')}}));
    EXPECT_FALSE((res.LoadData<VkGame::Language, VkGame::LanguageItem>("Export/Huge", false)));
    // 2 << 20 is 2097152 characters, and the encoding adds a few bytes of framing. Matching only
    // the leading digits 20971 keeps the test free of the exact overhead.
    EXPECT_EQ(log.Count("LoadData Export/Huge: 20971"), 1u);
    EXPECT_TRUE(log.Contains(" bytes, over 1048576"));
    // The failed loads asked to replace, not to merge. The old row is still there, so the stored
    // list is given up only once a new one has been decoded.
    EXPECT_EQ(Values(*res.GetData<VkGame::LanguageItem>()), (std::vector<std::string>{"kept"}));
}

TEST_F(LocTest, EachLanguageGetsItsOwnRowsAndOneWithoutATableGetsNone) {
    engine::Log::Capture log;
    engine::Resources::Register("Export/Localization", IndexTable({{VkGame::KEY_EN, "English"},
                                                                   {VkGame::KEY_FR, "French"},
                                                                   {VkGame::KEY_JP, "Japanese"},
                                                                   {VkGame::KEY_GE, "German"}}));
    engine::Resources::Register("Export/English",
                                LanguageTable({{VkGame::KEY_YES, "Yes"}, {VkGame::KEY_NO, "No"}}));
    // French is missing, Japanese does not decode.
    engine::Resources::Register("Export/Japanese", std::string("\x12\x05", 2));
    // Two rows with one key, to pin down which of them a lookup returns.
    engine::Resources::Register(
        "Export/German", LanguageTable({{VkGame::KEY_YES, "Ja"}, {VkGame::KEY_YES, "Jawohl"}}));
    GameRes::Init();
    LocManager& loc = *LocManager::GetInstance();

    // The index is kept whole: French and Japanese stay listed although neither of their tables
    // can be used.
    EXPECT_EQ(loc.mLocDic.size(), 4u);
    EXPECT_EQ(loc.mLocDic[VkGame::KEY_FR], "French");
    // A failed load leaves the database as it was, so the English rows are still in it when French
    // fails. Filing whatever the database holds, without looking at the result of the load, would
    // store them as French.
    EXPECT_FALSE(loc.mLanguageDic.contains(VkGame::KEY_FR))
        << "not the English rows loaded before it";
    EXPECT_FALSE(loc.mLanguageDic.contains(VkGame::KEY_JP));
    EXPECT_TRUE(log.Contains("Deserialize fail---Export/Japanese"));

    // Hungarian and Italian differ although neither has a table. Hungarian has no key of its own
    // and is mapped to the English one; Italian has its own key, finds nothing under it, and gets
    // no text.
    const std::vector<std::pair<DeviceLanguage, std::optional<std::string>>> cases = {
        {DeviceLanguage::English, "Yes"},
        {DeviceLanguage::Hungarian, "Yes"},  // falls to the English key
        {DeviceLanguage::German, "Ja"},      // the first of two rows with one key
        {DeviceLanguage::French, std::nullopt},
        {DeviceLanguage::Japanese, std::nullopt},
        {DeviceLanguage::Italian, std::nullopt},  // in no index row
    };
    for (const auto& [language, text] : cases) {
        // Init ran once before the loop, so each lookup has to ask the device for its language
        // anew.
        engine::Device::SetLanguageOverride(language);
        EXPECT_EQ(loc.GetText(VkGame::KEY_YES), text) << engine::DeviceLanguageName(language);
    }
    engine::Device::SetLanguageOverride(DeviceLanguage::German);
    // The English table does have this key and the German one does not.
    EXPECT_EQ(loc.GetText(VkGame::KEY_NO), std::nullopt) << "no fallback to another language";
}

// Of a browser's languages the first with a table of its own is the
// device's; one that falls back to English is passed over for a later one.
TEST_F(LocTest, TheDeviceLanguageIsTheFirstOfTheSystemsWithATable) {
    engine::Resources::Register("Export/Localization",
                                IndexTable({{VkGame::KEY_EN, "English"}, {VkGame::KEY_FR, "French"}}));
    engine::Resources::Register("Export/English", LanguageTable({{VkGame::KEY_YES, "Yes"}}));
    engine::Resources::Register("Export/French", LanguageTable({{VkGame::KEY_YES, "Oui"}}));
    std::vector<DeviceLanguage> system{DeviceLanguage::Italian, DeviceLanguage::French};
    // The reader captures system by reference, so the assignments below change its answer without
    // a new registration. The vector has to outlive its use by the device.
    engine::Device::SetLanguagesReader([&] { return system; });
    GameRes::Init();
    LocManager& loc = *LocManager::GetInstance();
    // Italian comes first but has no table, so the choice moves on to French.
    EXPECT_EQ(engine::Device::Language(), DeviceLanguage::French);
    EXPECT_EQ(loc.GetText(VkGame::KEY_YES), "Oui");
    system = {DeviceLanguage::German, DeviceLanguage::English, DeviceLanguage::French};
    // German is passed over for want of a table. English is then taken in its own right, before
    // French, because it has one.
    EXPECT_EQ(engine::Device::Language(), DeviceLanguage::English);
    system = {DeviceLanguage::Hungarian};
    // Had the fallback to the English key counted as a table, this would read English. Unknown is
    // the name that goes with Hungarian.
    EXPECT_EQ(LocManager::GetCurLangStr(), "Unknown") << "none has a table: the first, as it is";
}

TEST_F(LocTest, WithoutAnIndexEveryLookupIsNothing) {
    engine::Log::Capture log;
    // Nothing is registered, so the index itself fails to load; Init has to come through that and
    // leave both dictionaries empty.
    GameRes::Init();
    LocManager& loc = *LocManager::GetInstance();
    EXPECT_TRUE(loc.mLocDic.empty());
    EXPECT_TRUE(loc.mLanguageDic.empty());
    EXPECT_EQ(loc.GetText(VkGame::KEY_YES), std::nullopt);
    EXPECT_TRUE(log.Contains("LoadData Export/Localization Error"));
}

// Every code of the device's language list, so that two names or keys
// swapped show: the names are written out here, not taken from the code.
TEST(LocLanguage, DeviceLanguagesMapToKeysAndNames) {
    // The position in this list is the language's code, so an entry may not be moved, dropped or
    // inserted without shifting the ones after it.
    const char* const names[] = {
        "Afrikaans", "Arabic",     "Basque",   "Belarusian", "Bulgarian", "Catalan",    "Chinese",
        "Czech",     "Danish",     "Dutch",    "English",    "Estonian",  "Faroese",    "Finnish",
        "French",    "German",     "Greek",    "Hebrew",     "Unknown",   "Icelandic",  "Indonesian",
        "Italian",   "Japanese",   "Korean",   "Latvian",    "Lithuanian", "Norwegian", "Polish",
        "Portuguese", "Romanian",  "Russian",  "SerboCroatian", "Slovak", "Slovenian",  "Spanish",
        "Swedish",   "Thai",       "Turkish",  "Ukrainian",  "Vietnamese",
        "Unknown",   "Unknown",    "Unknown",  // ChineseSimplified, ChineseTraditional, unrecognised
        "Unknown",   // past the list
    };
    // Only the codes with a key of their own; the rest are expected to give KEY_EN. That includes
    // the two separate Chinese codes near the end of the list, while plain Chinese, code 6, has
    // KEY_CN.
    const std::map<int, VkGame::enLocalization> keys = {
        {6, VkGame::KEY_CN},  {14, VkGame::KEY_FR}, {15, VkGame::KEY_GE}, {21, VkGame::KEY_IT},
        {22, VkGame::KEY_JP}, {23, VkGame::KEY_KR}, {30, VkGame::KEY_RU}, {34, VkGame::KEY_SP},
    };
    // Starts below the list and ends past it, to cover codes out of range on both sides. The cast
    // to int matters: compared with an unsigned size, -1 would turn into a huge number and the
    // loop would not run at all.
    for (int code = -1; code < static_cast<int>(std::size(names)); ++code) {
        const auto language = static_cast<DeviceLanguage>(code);
        const auto key = keys.find(code);
        EXPECT_EQ(LocManager::GetLanguageAB(language), key == keys.end() ? VkGame::KEY_EN : key->second) << code;
        // Code -1 has no entry in names, so it is answered before the array is indexed.
        EXPECT_EQ(LocManager::LanguageName(language), code < 0 ? "Unknown" : names[code]) << code;
    }
    engine::Device::SetLanguageOverride(DeviceLanguage::ChineseTraditional);
    EXPECT_EQ(LocManager::GetCurLangStr(), "Unknown");
    // This test runs without the fixture, so it has to take back the override itself.
    engine::Device::Reset();
}

TEST_F(LocTest, CaptionsFallBackToEnglishThenToTheKeyName) {
    engine::Log::Capture log;
    engine::Resources::Register("Export/Localization", IndexTable({{VkGame::KEY_EN, "English"},
                                                                   {VkGame::KEY_FR, "French"}}));
    // Title is in English only, rank in neither table, and countdown in both, one for each step of
    // the fallback.
    engine::Resources::Register("Export/English",
                                LanguageTable({{VkGame::KEY_RELIVE_COUNTDOWN, "Relive ({})"},
                                               {VkGame::KEY_RESULT_TITLE, "Result"}}));
    // The placeholder is deliberately malformed, so that formatting it with an argument fails.
    engine::Resources::Register("Export/French",
                                LanguageTable({{VkGame::KEY_RELIVE_COUNTDOWN, "Retour ({)"}}));
    engine::Device::SetLanguageOverride(DeviceLanguage::French);

    // The first caption loads the tables itself.
    EXPECT_EQ(framework::Caption(VkGame::KEY_RESULT_TITLE), "Result");
    // With no text in French or English the key's own name is shown, which leaves a visible trace
    // of the gap on screen.
    EXPECT_EQ(framework::Caption(VkGame::KEY_RESULT_RANK), "KEY_RESULT_RANK");
    // The fallback to English is for a missing text, not for a broken one: the French row exists,
    // so it is shown unformatted and the log names its key.
    EXPECT_EQ(framework::Caption(VkGame::KEY_RELIVE_COUNTDOWN, 3), "Retour ({)")
        << "a bad translation shows as written";
    EXPECT_TRUE(log.Contains("KEY_RELIVE_COUNTDOWN"));
    engine::Device::SetLanguageOverride(DeviceLanguage::English);
    // The same key after a change of language, without a reload: a sound placeholder takes the
    // argument, so 3 ends up between the brackets.
    EXPECT_EQ(framework::Caption(VkGame::KEY_RELIVE_COUNTDOWN, 3), "Relive (3)");
}

// The tables the build ships: every text key in every language.
TEST_F(LocTest, TheShippedTablesHoldEveryKeyInEveryLanguage) {
    // Takes back the empty roots that SetUp put in place, so that the shipped tables can be found
    // again.
    engine::Resources::Reset();
    engine::Log::Capture log;
    GameRes::Init();
    LocManager& loc = *LocManager::GetInstance();
    const VkGame::enLocalization shipped[] = {VkGame::KEY_EN, VkGame::KEY_FR, VkGame::KEY_GE,
                                              VkGame::KEY_JP};
    for (VkGame::enLocalization language : shipped) {
        // Asserted rather than expected: without the language's dictionary each of its keys would
        // be reported as lacking.
        ASSERT_TRUE(loc.mLanguageDic.contains(language)) << VkGame::enLocalization_Name(language);
        // The keys come from the enum's protobuf descriptor, so a key added to the schema is
        // checked here without a change to this test.
        const auto* keys = VkGame::enLanguage_descriptor();
        for (int i = 0; i < keys->value_count(); ++i) {
            // The enum's number is used and not the loop index, because the numbers need not be
            // consecutive.
            const auto key = static_cast<VkGame::enLanguage>(keys->value(i)->number());
            // The language is passed in, so the result does not depend on the device's setting.
            const std::optional<std::string> text = loc.GetText(key, language);
            // An empty text counts as lacking too; the optional is tested first, so it is not
            // dereferenced when there is none.
            EXPECT_TRUE(text && !text->empty())
                << VkGame::enLocalization_Name(language) << " lacks " << keys->value(i)->name();
        }
    }
    EXPECT_FALSE(log.Contains("Error !!!"));
}

}  // namespace

}  // namespace frameworktest
