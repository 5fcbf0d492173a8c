#pragma once

// The localisation: an index table naming one text table per language,
// loaded at start-up, and text lookups in the device's language.
//
// GetText has no fallback: a key the device language's table lacks is no
// text. Captions that must always show something go through Caption
// (framework/caption.h), which falls back to English.
//
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/device_language.h"
#include "framework/vk_mono_signleton.h"
#include "vkgame.pb.h"

namespace framework {

class LocManager : public VkMonoSignleton<LocManager> {
public:
    static constexpr std::string_view kSingletonName = "LocManager";

    std::string mPath = "Export/";
    std::map<VkGame::enLocalization, std::string> mLocDic;
    std::map<VkGame::enLocalization, std::shared_ptr<std::vector<VkGame::LanguageItem>>>
        mLanguageDic;

    // Loads the index and every language table it names. A language whose
    // table is missing or corrupt gets no entry.
    void Initlize();
    bool IsInitialised() const { return mInitialised; }

    // The text of `type` in the device language, read afresh each call.
    std::optional<std::string> GetText(VkGame::enLanguage type) const;
    // The text of `type` in `language`.
    std::optional<std::string> GetText(VkGame::enLanguage type,
                                       VkGame::enLocalization language) const;

    static VkGame::enLocalization GetLanguageAB(engine::DeviceLanguage language);
    // The device language's English name, "Unknown" where it has none.
    static std::string GetCurLangStr();
    static std::string LanguageName(engine::DeviceLanguage language);

private:
    bool mInitialised = false;
};

}  // namespace framework
