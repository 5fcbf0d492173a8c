#pragma once

// The device's language, as the engine's language enumeration. The numbers
// are fixed: game code switches on them.

#include <optional>
#include <string_view>
#include <vector>

namespace engine {

enum class DeviceLanguage : int {
    Afrikaans = 0,
    Arabic = 1,
    Basque = 2,
    Belarusian = 3,
    Bulgarian = 4,
    Catalan = 5,
    Chinese = 6,
    Czech = 7,
    Danish = 8,
    Dutch = 9,
    English = 10,
    Estonian = 11,
    Faroese = 12,
    Finnish = 13,
    French = 14,
    German = 15,
    Greek = 16,
    Hebrew = 17,
    Hungarian = 18,
    Icelandic = 19,
    Indonesian = 20,
    Italian = 21,
    Japanese = 22,
    Korean = 23,
    Latvian = 24,
    Lithuanian = 25,
    Norwegian = 26,
    Polish = 27,
    Portuguese = 28,
    Romanian = 29,
    Russian = 30,
    SerboCroatian = 31,
    Slovak = 32,
    Slovenian = 33,
    Spanish = 34,
    Swedish = 35,
    Thai = 36,
    Turkish = 37,
    Ukrainian = 38,
    Vietnamese = 39,
    ChineseSimplified = 40,
    ChineseTraditional = 41,
    Unknown = 42,
};

// The enumerator's name: "English", "ChineseSimplified", "Unknown".
std::string_view DeviceLanguageName(DeviceLanguage language);

// A POSIX locale name ("ja_JP.UTF-8", "zh_TW", "pt", "C") as a language.
// Chinese for Taiwan, Hong Kong and Macau or written "Hant" is Traditional,
// other regions Simplified; "zh" alone is Chinese. "C" and "POSIX" are
// English; anything unrecognised is Unknown.
DeviceLanguage LanguageFromLocale(std::string_view locale);

// An enumerator name (any letter case) or a locale name, for command lines.
std::optional<DeviceLanguage> ParseDeviceLanguage(std::string_view text);

// The system's languages, the most preferred first. On a desktop, one: from
// the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty (none
// when none is); in a browser, its language list.
std::vector<DeviceLanguage> SystemDeviceLanguages();

// The first of SystemDeviceLanguages(); Unknown when there is none.
DeviceLanguage SystemDeviceLanguage();

}  // namespace engine
