/*
 * Loads one text table per language through GameRes and answers lookups by text id and language.
 * Initlize fills mLanguageDic, then gives the engine a language filter built from the tables that
 * loaded. GetLanguageAB links the engine's language values to the table keys, both in that filter
 * and in the one-argument GetText. mLanguageDic starts empty, so Initlize has to come before the
 * first lookup.
 */
#include "framework/loc_manager.h"

#include <set>

#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "framework/game_res.h"

namespace framework {

void LocManager::Initlize() {
    // Set before any loading, so it records an attempt, not a success: it stays true when the
    // index is missing and the early return below leaves the language filter untouched.
    mInitialised = true;
    GameRes& res = *GameRes::GetInstance();
    res.LoadData<VkGame::Localization, VkGame::LocalizationItem>(mPath + "Localization", false);
    std::shared_ptr<std::vector<VkGame::LocalizationItem>> index =
        res.GetData<VkGame::LocalizationItem>();
    if (!index) return;
    for (const VkGame::LocalizationItem& row : *index) {
        const auto key = static_cast<VkGame::enLocalization>(row.mid());
        mLocDic[key] = row.mlanguage();
        // A table that did not load leaves the previous language's rows
        // stored; they must not be filed under this language.
        if (!res.LoadData<VkGame::Language, VkGame::LanguageItem>(mPath + row.mlanguage(), false)) {
            // Drops a table filed under this key earlier, by a previous call or by another index
            // row with the same mid. The name stays in mLocDic.
            mLanguageDic.erase(key);
            continue;
        }
        if (auto rows = res.GetData<VkGame::LanguageItem>()) mLanguageDic[key] = std::move(rows);
    }
    // Of a browser's list of languages, the first one with texts of its own
    // is the device's ("it", "fr" reads French, not English).
    std::set<VkGame::enLocalization> withTexts;
    for (const auto& [key, rows] : mLanguageDic) {
        if (rows) withTexts.insert(key);
    }
    engine::Device::SetLanguageFilter([withTexts](engine::DeviceLanguage language) {
        const VkGame::enLocalization key = GetLanguageAB(language);
        // GetLanguageAB answers KEY_EN for each language without a case of its own, so without
        // this test Vietnamese would pass as English.
        if (key == VkGame::KEY_EN && language != engine::DeviceLanguage::English) return false;
        return withTexts.contains(key);
    });
    engine::Log::Info("loc", "device language {}", LanguageName(engine::Device::Language()));
}

std::optional<std::string> LocManager::GetText(VkGame::enLanguage type) const {
    return GetText(type, GetLanguageAB(engine::Device::Language()));
}

std::optional<std::string> LocManager::GetText(VkGame::enLanguage type,
                                               VkGame::enLocalization language) const {
    auto it = mLanguageDic.find(language);
    if (it == mLanguageDic.end() || !it->second) return std::nullopt;
    // A linear scan: if two rows share an id, the first one wins.
    for (const VkGame::LanguageItem& row : *it->second) {
        if (row.mid() == type) return row.mvalue();
    }
    return std::nullopt;
}

VkGame::enLocalization LocManager::GetLanguageAB(engine::DeviceLanguage language) {
    using engine::DeviceLanguage;
    switch (language) {
        case DeviceLanguage::Chinese:
            return VkGame::KEY_CN;
        case DeviceLanguage::Japanese:
            return VkGame::KEY_JP;
        case DeviceLanguage::French:
            return VkGame::KEY_FR;
        case DeviceLanguage::German:
            return VkGame::KEY_GE;
        case DeviceLanguage::Italian:
            return VkGame::KEY_IT;
        case DeviceLanguage::Korean:
            return VkGame::KEY_KR;
        case DeviceLanguage::Russian:
            return VkGame::KEY_RU;
        case DeviceLanguage::Spanish:
            return VkGame::KEY_SP;
        default:
            return VkGame::KEY_EN;
    }
}

std::string LocManager::GetCurLangStr() {
    return LanguageName(engine::Device::Language());
}

std::string LocManager::LanguageName(engine::DeviceLanguage language) {
    const int code = static_cast<int>(language);
    // Values outside the enum's range are caught here, before the engine is asked for a name.
    if (code < 0 || code > static_cast<int>(engine::DeviceLanguage::Vietnamese) ||
        language == engine::DeviceLanguage::Hungarian) {
        return "Unknown";
    }
    return std::string(engine::DeviceLanguageName(language));
}

}  // namespace framework
