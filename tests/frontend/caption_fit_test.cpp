// Every caption of every shipped language fits the label or button that
// shows it: the login screen and the battle screen are built in each
// language, and each label's text is drawn with the game's fonts at the
// label's size and measured against the label's box. Captions that take
// values are measured with the longest values a match gives them.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/platform/device.h"
#include "engine/platform/settings.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_label.h"
#include "framework/caption.h"
#include "framework/loc_manager.h"
#include "frontend/frontend.h"
#include "frontend/text_cache.h"
#include "hud/ui_result.h"
#include "hud/ui_time.h"
#include "scenes/client_scenes.h"
#include "tests/support/state_reset.h"
#include "tests/support/temp_dir.h"

namespace frontendtest {
namespace {

using engine::DeviceLanguage;
using engine::Ref;

// Translates a table's key into the device language that selects it. Each table that is loaded
// needs an entry here, or the test stops at that language; a new language is added here too.
const std::map<VkGame::enLocalization, DeviceLanguage> kDeviceLanguage = {
    {VkGame::KEY_CN, DeviceLanguage::Chinese}, {VkGame::KEY_EN, DeviceLanguage::English},
    {VkGame::KEY_JP, DeviceLanguage::Japanese}, {VkGame::KEY_FR, DeviceLanguage::French},
    {VkGame::KEY_GE, DeviceLanguage::German},   {VkGame::KEY_IT, DeviceLanguage::Italian},
    {VkGame::KEY_KR, DeviceLanguage::Korean},   {VkGame::KEY_RU, DeviceLanguage::Russian},
    {VkGame::KEY_SP, DeviceLanguage::Spanish},
};

// Owns what is needed to draw text without a window: SDL_ttf, a software renderer and the text
// cache. Text is measured through that cache, so the widths come from real glyphs and not from an
// estimate by character count.
class CaptionFitTest : public ::testing::Test {
protected:
    // The settings path points into a temporary directory, so the scenes neither read nor write a
    // player's settings. The surface can be 8 by 8 because only the width of a line is used and
    // nothing is looked at. SDL_ttf must be up before the cache opens its fonts.
    void SetUp() override {
        testsupport::ResetClientState();
        engine::Screen::SetSize(1136, 640);
        engine::Settings::SetPath(mDir.Path() / "settings.json");
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        mSurface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_TRUE(mSurface);
        mRenderer = SDL_CreateSoftwareRenderer(mSurface);
        ASSERT_TRUE(mRenderer);
        mText.Open(mRenderer, frontend::kDefaultFontPath, {frontend::kJapaneseFontPath});
    }
    // Runs even when an assertion ended SetUp early, hence the null checks. The order is the
    // reverse of SetUp: the cache lets go of its fonts and textures before the renderer and
    // SDL_ttf go, and the renderer before the surface it draws on.
    void TearDown() override {
        mText.Close();
        if (mRenderer) SDL_DestroyRenderer(mRenderer);
        if (mSurface) SDL_FreeSurface(mSurface);
        TTF_Quit();
        // The override would otherwise leave the last language set for the tests that follow.
        engine::Device::SetLanguageOverride(std::nullopt);
        testsupport::ResetClientState();
    }

    // Steps three frames so that the scene's components can start and fill in their labels before
    // these are read.
    static void Load(const char* scene) {
        engine::SceneManager::LoadScene(scene);
        for (int i = 0; i < 3; ++i) engine::Engine::Step(0.02);
    }

    // Returns the first label whose object has the name, hidden ones included, since some captions
    // belong to panels not yet shown. An empty reference means none was found.
    static Ref<engine::UILabel> LabelOn(const char* object) {
        for (const Ref<engine::UILabel>& l : engine::Object::FindObjectsOfType<engine::UILabel>(engine::FindInactive::Include)) {
            if (l->GetGameObject().Name() == object) return l;
        }
        return {};
    }

    // The text as drawn at the label's size against the label's width, in
    // UI units (one a pixel on the 1136 x 640 design screen).
    void ExpectFits(const engine::UILabel& label, const std::string& text, const std::string& language) {
        // Labels without text are skipped and not counted, so they cannot help to reach the
        // minimum at the end.
        if (text.empty()) return;
        const frontend::TextCache::Line line = mText.Get(text, label.FontSize());
        // A line that failed to draw has width 0 and would pass the check below unnoticed.
        ASSERT_GT(line.width, 0) << text;
        EXPECT_LE(line.width, label.Width())
            << language << ": \"" << text << "\" on " << label.GetGameObject().Name() << " is " << line.width
            << " wide in a box of " << label.Width();
        ++mMeasured;
    }

    void ExpectEveryLabelFits(const std::string& language) {
        for (const Ref<engine::UILabel>& l : engine::Object::FindObjectsOfType<engine::UILabel>(engine::FindInactive::Include)) {
            ExpectFits(*l, l->Text(), language);
        }
    }

    testsupport::TempDir mDir;
    SDL_Surface* mSurface = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    frontend::TextCache mText;
    // Grows over all languages; the test takes the difference for each one.
    int mMeasured = 0;
};

TEST_F(CaptionFitTest, EveryCaptionOfEveryLanguageFitsItsBox) {
    scenes::RegisterClientScenes();
    // Looked up only for its side effect: mLocDic is read on the next line.
    framework::Caption(VkGame::KEY_YES);  // loads the tables
    const auto& languages = framework::LocManager::GetInstance()->mLocDic;
    ASSERT_GE(languages.size(), 4u);
    for (const auto& [key, table] : languages) {
        SCOPED_TRACE(table);
        ASSERT_TRUE(kDeviceLanguage.count(key)) << table;
        // Set before the scenes load, because labels take their captions while a scene is being
        // built, and the captions filled in below follow the same language.
        engine::Device::SetLanguageOverride(kDeviceLanguage.at(key));
        const int before = mMeasured;

        Load("UILogin");
        ExpectEveryLabelFits(table);

        Load("UIBattle");
        ExpectEveryLabelFits(table);
        // The captions that take values, with the longest a match gives.
        const std::vector<std::pair<const char*, std::string>> filled = {
            {"ReLiveLabel", framework::Caption(VkGame::KEY_RELIVE_COUNTDOWN, 15)},
            {"RankValue", hud::UIResult::PlaceText(1, 10)},
            {"RankValue", hud::UIResult::PlaceText(2, 10)},
            {"RankValue", hud::UIResult::PlaceText(3, 10)},
            {"RankValue", hud::UIResult::PlaceText(10, 10)},
            {"Winner", framework::Caption(VkGame::KEY_RESULT_WINNER, "Bot 10, Newcomer")},
            {"KillFeedLine0", framework::Caption(VkGame::KEY_KILL_FEED, "Bot 10", "Newcomer")},
            {"KillFeedLine0", framework::Caption(VkGame::KEY_KILL_FEED_SELF, "Newcomer")},
            {"TimeLabel", hud::UITime::ClockText(600)},
        };
        // These texts are measured against the label's box without being set on it, so the battle
        // screen has to be loaded still.
        for (const auto& [object, text] : filled) {
            Ref<engine::UILabel> label = LabelOn(object);
            ASSERT_TRUE(label) << object;
            ExpectFits(*label, text, table);
        }
        // Guards against an empty pass: if a scene stopped building its labels, no caption would
        // be too wide. The nine filled captions count toward the 40.
        EXPECT_GT(mMeasured - before, 40) << "too few captions measured";
    }
}

}  // namespace
}  // namespace frontendtest
