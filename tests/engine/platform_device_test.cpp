/*
 * Checks what the device layer reports about language, network and touch screen, and how names are
 * parsed into those values. Answers come from the system or an installed reader unless an override
 * is set. That state is shared by the whole process, as are the locale variables, so tests that
 * touch either use a fixture that starts with the variables unset and afterwards restores them and
 * resets the device.
 */
#include "engine/platform/device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace enginetest {

using namespace engine;

namespace {

// Clears the locale variables for one test and puts them back afterwards.
class DeviceTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVars) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to an empty string, so that
            // TearDown can restore either state exactly.
            mSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : mSaved) {
            if (value) ::setenv(name, value->c_str(), 1); else ::unsetenv(name);
        }
        // Overrides are static state and would otherwise carry over into the next test.
        Device::Reset();
    }

    static constexpr const char* kVars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // The names point at the string literals in kVars, which live for the whole program, so
    // holding bare pointers is fine.
    std::vector<std::pair<const char*, std::optional<std::string>>> mSaved;
};

}  // namespace

TEST(DeviceLanguageTest, EnumerationNumbersAndNamesAreFixed) {
    // These numbers are pinned because inserting or reordering an enumerator would shift the ones
    // after it; checking values spread across the range catches such a shift.
    EXPECT_EQ(static_cast<int>(DeviceLanguage::Chinese), 6);
    EXPECT_EQ(static_cast<int>(DeviceLanguage::English), 10);
    EXPECT_EQ(static_cast<int>(DeviceLanguage::Hungarian), 18);
    EXPECT_EQ(static_cast<int>(DeviceLanguage::Spanish), 34);
    EXPECT_EQ(static_cast<int>(DeviceLanguage::Vietnamese), 39);
    EXPECT_EQ(static_cast<int>(DeviceLanguage::Unknown), 42);
    EXPECT_EQ(DeviceLanguageName(DeviceLanguage::SerboCroatian), "SerboCroatian");
    EXPECT_EQ(DeviceLanguageName(DeviceLanguage::ChineseTraditional), "ChineseTraditional");
    // A number outside the enumeration must still give a name.
    EXPECT_EQ(DeviceLanguageName(static_cast<DeviceLanguage>(99)), "Unknown");
}

TEST(DeviceLanguageTest, LocaleNamesMapToLanguages) {
    struct Case {
        const char* locale;
        DeviceLanguage language;
    };
    // Encoding and modifier suffixes do not affect the result. For Chinese the region picks the
    // script, so zh_SG is simplified and zh_HK traditional, but a script given outright wins over
    // the region, as in zh-Hant-US. A bare zh stays the general Chinese value.
    const Case cases[] = {
        {"en_US.UTF-8", DeviceLanguage::English},       {"ja_JP", DeviceLanguage::Japanese},
        {"de", DeviceLanguage::German},                 {"pt_BR.UTF-8", DeviceLanguage::Portuguese},
        {"hu_HU.UTF-8", DeviceLanguage::Hungarian},     {"nb_NO", DeviceLanguage::Norwegian},
        {"sr_RS@latin", DeviceLanguage::SerboCroatian}, {"iw_IL", DeviceLanguage::Hebrew},
        {"zh", DeviceLanguage::Chinese},                {"zh_CN.UTF-8", DeviceLanguage::ChineseSimplified},
        {"zh_SG", DeviceLanguage::ChineseSimplified},   {"zh_TW.Big5", DeviceLanguage::ChineseTraditional},
        {"zh_HK", DeviceLanguage::ChineseTraditional},  {"zh-Hant-US", DeviceLanguage::ChineseTraditional},
        {"C", DeviceLanguage::English},                 {"POSIX", DeviceLanguage::English},
        {"C.UTF-8", DeviceLanguage::English},           {"xx_YY", DeviceLanguage::Unknown},
        {"", DeviceLanguage::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(LanguageFromLocale(c.locale), c.language);
    }
}

TEST(DeviceLanguageTest, ParsesOptionValues) {
    // Option values may be enumerator names in any case or locale names. "Unknown" is itself a
    // valid choice, whereas text that matches nothing gives nullopt, so callers can tell the two
    // apart.
    EXPECT_EQ(ParseDeviceLanguage("chinesesimplified"), DeviceLanguage::ChineseSimplified);
    EXPECT_EQ(ParseDeviceLanguage("Unknown"), DeviceLanguage::Unknown);
    EXPECT_EQ(ParseDeviceLanguage("fr_FR"), DeviceLanguage::French);
    EXPECT_EQ(ParseDeviceLanguage("Klingon"), std::nullopt);

    // Short words such as "lan" and "Mobile" are accepted beside the full enumerator name.
    EXPECT_EQ(ParseNetworkReachability("lan"), NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(ParseNetworkReachability("Mobile"), NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(ParseNetworkReachability("NotReachable"), NetworkReachability::NotReachable);
    EXPECT_EQ(ParseNetworkReachability("fast"), std::nullopt);
    EXPECT_EQ(NetworkReachabilityName(NetworkReachability::ReachableViaCarrierDataNetwork),
              "ReachableViaCarrierDataNetwork");
}

// Each step sets a variable of higher rank while the lower ones stay set, so the answer changes
// only if the order is LC_ALL, LC_MESSAGES, LANG. No reset comes between the steps, so the
// environment has to be read afresh rather than remembered from the first call.
TEST_F(DeviceTest, LanguageFollowsTheLocaleVariablesInOrder) {
    EXPECT_EQ(Device::Language(), DeviceLanguage::Unknown);
    ::setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(Device::Language(), DeviceLanguage::German);
    ::setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
    EXPECT_EQ(Device::Language(), DeviceLanguage::French);
    ::setenv("LC_ALL", "", 1);  // empty counts as unset
    EXPECT_EQ(Device::Language(), DeviceLanguage::French);
    ::setenv("LC_ALL", "ko_KR", 1);
    EXPECT_EQ(Device::Language(), DeviceLanguage::Korean);
}

TEST_F(DeviceTest, OverridesWinUntilClearedOrReset) {
    ::setenv("LANG", "ja_JP", 1);
    Device::SetLanguageOverride(DeviceLanguage::Hungarian);
    Device::SetReachabilityOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(Device::Language(), DeviceLanguage::Hungarian);
    EXPECT_EQ(Device::Reachability(), NetworkReachability::ReachableViaCarrierDataNetwork);

    // Passing nullopt clears the language override alone, and the answer falls back to LANG, set
    // above.
    Device::SetLanguageOverride(std::nullopt);
    EXPECT_EQ(Device::Language(), DeviceLanguage::Japanese);
    Device::Reset();
    // The real answer depends on the machine running the test, so it is compared with the system
    // query rather than a fixed value.
    EXPECT_EQ(Device::Reachability(), SystemNetworkReachability());
}

// A browser names several languages: the device's is the first the game has
// texts for, or the first of all when it has texts for none.
TEST_F(DeviceTest, OfSeveralSystemLanguagesTheFirstTheFilterTakesIsTheDevices) {
    using L = DeviceLanguage;
    std::vector<L> system;
    // The reader captures the local list by reference, so assigning to it in the loop changes the
    // next answer without installing a new reader. It must not be called once this test has
    // returned.
    Device::SetLanguagesReader([&] { return system; });
    const auto hasTexts = [](L l) { return l == L::English || l == L::French || l == L::German; };
    const struct {
        std::vector<L> system;
        bool filtered;
        L expected;
    } cases[] = {
        {{}, true, L::Unknown},
        {{L::Italian, L::French, L::English}, true, L::French},
        {{L::Italian, L::Korean}, true, L::Italian},
        {{L::German}, true, L::German},
        {{L::Italian, L::French}, false, L::Italian},
    };
    for (const auto& c : cases) {
        system = c.system;
        // A null filter accepts everything: Italian then wins over French, while with the filter
        // the same pair would give French. When the filter rejects the whole list, as with Italian
        // and Korean, the first entry is still used.
        Device::SetLanguageFilter(c.filtered ? Device::LanguageFilter(hasTexts) : nullptr);
        EXPECT_EQ(Device::Language(), c.expected) << c.system.size() << " languages";
    }
    Device::SetLanguageOverride(L::Japanese);
    EXPECT_EQ(Device::Language(), L::Japanese) << "an override wins over the list";
}

TEST_F(DeviceTest, ADesktopHasNoTouchScreenUnlessTold) {
    EXPECT_FALSE(Device::HasTouchScreen());
    Device::SetTouchScreenOverride(true);
    // The override is set to the opposite of the default, so both it and the reset after it have a
    // visible effect.
    EXPECT_TRUE(Device::HasTouchScreen());
    Device::Reset();
    EXPECT_FALSE(Device::HasTouchScreen());
}

// The system's answer is read at most once a second, however often the HUD asks.
TEST_F(DeviceTest, ReachabilityIsReadFromTheSystemAtMostOnceASecond) {
    int reads = 0;
    Device::SetReachabilityReader([&] {
        ++reads;
        return NetworkReachability::ReachableViaLocalAreaNetwork;
    });
    // Without a held answer this loop would bring the count to 10000. At least one read is also
    // required, which shows that the installed reader was really asked.
    for (int i = 0; i < 10000; ++i) {
        EXPECT_EQ(Device::Reachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    // Two when the calls straddle the end of a second.
    EXPECT_GE(reads, 1);
    EXPECT_LE(reads, 2);
}

}  // namespace enginetest
