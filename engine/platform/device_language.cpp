/*
 * Maps between locale names, enumerator names and DeviceLanguage values. LanguageFromLocale does
 * the locale work: it cuts the name down to a language code and looks that up in kCodes, except
 * for "zh", whose script or region decides in ChineseVariant. ParseDeviceLanguage tries the
 * enumerator names first and falls back on that locale path. Nothing here keeps state; both tables
 * are compile-time constants, and kNames must stay in step with the enumeration because values are
 * cast to indexes and back.
 */
#include "engine/platform/device_language.h"

#include <array>
#include <cctype>
#include <string>

namespace engine {

namespace {

// Indexed by the enumeration's numbers.
constexpr std::array<std::string_view, 43> kNames = {
    "Afrikaans", "Arabic", "Basque", "Belarusian", "Bulgarian", "Catalan",
    "Chinese", "Czech", "Danish", "Dutch", "English", "Estonian",
    "Faroese", "Finnish", "French", "German", "Greek", "Hebrew",
    "Hungarian", "Icelandic", "Indonesian", "Italian", "Japanese", "Korean",
    "Latvian", "Lithuanian", "Norwegian", "Polish", "Portuguese", "Romanian",
    "Russian", "SerboCroatian", "Slovak", "Slovenian", "Spanish", "Swedish",
    "Thai", "Turkish", "Ukrainian", "Vietnamese", "ChineseSimplified", "ChineseTraditional",
    "Unknown",
};

// One row of kCodes. The code has to be lower case, because the lookup compares it with text that
// has already been lowered.
struct CodeLanguage {
    std::string_view code;
    DeviceLanguage language;
};

// ISO 639 codes, including the retired ones older systems still set (iw, in).
constexpr CodeLanguage kCodes[] = {
    {"af", DeviceLanguage::Afrikaans},  {"ar", DeviceLanguage::Arabic},     {"eu", DeviceLanguage::Basque},
    {"be", DeviceLanguage::Belarusian}, {"bg", DeviceLanguage::Bulgarian},  {"ca", DeviceLanguage::Catalan},
    {"cs", DeviceLanguage::Czech},      {"da", DeviceLanguage::Danish},     {"nl", DeviceLanguage::Dutch},
    {"en", DeviceLanguage::English},    {"et", DeviceLanguage::Estonian},   {"fo", DeviceLanguage::Faroese},
    {"fi", DeviceLanguage::Finnish},    {"fr", DeviceLanguage::French},     {"de", DeviceLanguage::German},
    {"el", DeviceLanguage::Greek},      {"he", DeviceLanguage::Hebrew},     {"iw", DeviceLanguage::Hebrew},
    {"hu", DeviceLanguage::Hungarian},  {"is", DeviceLanguage::Icelandic},  {"id", DeviceLanguage::Indonesian},
    {"in", DeviceLanguage::Indonesian}, {"it", DeviceLanguage::Italian},    {"ja", DeviceLanguage::Japanese},
    {"ko", DeviceLanguage::Korean},     {"lv", DeviceLanguage::Latvian},    {"lt", DeviceLanguage::Lithuanian},
    {"no", DeviceLanguage::Norwegian},  {"nb", DeviceLanguage::Norwegian},  {"nn", DeviceLanguage::Norwegian},
    {"pl", DeviceLanguage::Polish},     {"pt", DeviceLanguage::Portuguese}, {"ro", DeviceLanguage::Romanian},
    {"ru", DeviceLanguage::Russian},    {"sh", DeviceLanguage::SerboCroatian}, {"sr", DeviceLanguage::SerboCroatian},
    {"hr", DeviceLanguage::SerboCroatian}, {"bs", DeviceLanguage::SerboCroatian}, {"sk", DeviceLanguage::Slovak},
    {"sl", DeviceLanguage::Slovenian},  {"es", DeviceLanguage::Spanish},    {"sv", DeviceLanguage::Swedish},
    {"th", DeviceLanguage::Thai},       {"tr", DeviceLanguage::Turkish},    {"uk", DeviceLanguage::Ukrainian},
    {"vi", DeviceLanguage::Vietnamese},
};

std::string Lower(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values other than EOF, so a char above 127 has to pass
    // through unsigned char first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

DeviceLanguage ChineseVariant(std::string_view rest) {
    // rest is what follows "zh": "", "_TW", "-Hant-HK", "_CN.UTF-8"...
    const std::string r = Lower(rest);
    if (r.empty()) return DeviceLanguage::Chinese;
    // The script is tested before the region and wins over it: "-Hans-HK" is Simplified although
    // its region alone would give Traditional.
    if (r.find("hant") != std::string::npos) return DeviceLanguage::ChineseTraditional;
    if (r.find("hans") != std::string::npos) return DeviceLanguage::ChineseSimplified;
    // Skips the leading separator and takes the text up to the next one: "-hk-x" has its next
    // separator at 3, so 2 characters are taken, "hk". With no second separator the count is huge
    // and substr stops at the end, so "_tw" gives "tw".
    const std::string region = r.substr(1, r.find_first_of("_-", 1) - 1);
    if (region == "tw" || region == "hk" || region == "mo") return DeviceLanguage::ChineseTraditional;
    return DeviceLanguage::ChineseSimplified;
}

}  // namespace

std::string_view DeviceLanguageName(DeviceLanguage language) {
    const auto index = static_cast<size_t>(language);
    // A negative value becomes a huge index through the cast, so one comparison catches both ends;
    // such values get the last name, "Unknown".
    return index < kNames.size() ? kNames[index] : kNames.back();
}

DeviceLanguage LanguageFromLocale(std::string_view locale) {
    // Drop the codeset and modifier: "sr_RS.UTF-8@latin" -> "sr_RS".
    locale = locale.substr(0, locale.find_first_of(".@"));
    // Compared before lowering, so only these exact spellings count; "C.UTF-8" matches too, since
    // its codeset is already gone.
    if (locale == "C" || locale == "POSIX") return DeviceLanguage::English;
    const size_t end = locale.find_first_of("_-");
    // Without a separator, end is npos and the whole text is the code. The match is on the full
    // code, so "EN_us" finds "en" but "eng" finds nothing.
    const std::string code = Lower(locale.substr(0, end));
    if (code == "zh") return ChineseVariant(end == std::string_view::npos ? std::string_view{} : locale.substr(end));
    for (const auto& entry : kCodes) {
        if (entry.code == code) return entry.language;
    }
    return DeviceLanguage::Unknown;
}

std::optional<DeviceLanguage> ParseDeviceLanguage(std::string_view text) {
    const std::string lower = Lower(text);
    for (size_t i = 0; i < kNames.size(); ++i) {
        // The position in kNames is the enumerator's number: "czech" matches at 7, which is Czech.
        // The text "unknown" matches as well and returns Unknown, not an empty optional.
        if (Lower(kNames[i]) == lower) return static_cast<DeviceLanguage>(i);
    }
    const DeviceLanguage fromLocale = LanguageFromLocale(text);
    // Here Unknown means the locale was not recognised, which the caller sees as nullopt.
    if (fromLocale != DeviceLanguage::Unknown) return fromLocale;
    return std::nullopt;
}

DeviceLanguage SystemDeviceLanguage() {
    const std::vector<DeviceLanguage> languages = SystemDeviceLanguages();
    // An empty list has no front(), so it is checked first.
    return languages.empty() ? DeviceLanguage::Unknown : languages.front();
}

}  // namespace engine
