#include "engine/platform/settings.h"

// The settings store of the page: the same JSON object as the desktop's
// file, kept in the browser's local storage under "tankbattle:" and the
// store's name (its path: "settings.json" unless the page's address names
// another). Storage writes are whole and synchronous, so a closed tab never
// leaves half a store.
//
// Two tabs must not play as one user: before the game starts, the page
// takes a lock on the store's name (web/settings_lock.js). A tab that finds
// the store in use by another keeps a copy of its values in memory that it
// never writes (InMemoryOnly), as a second desktop client does. A page
// whose browser gives it no storage (private modes, some web views) keeps
// its settings in memory too.

#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdlib>
#include <optional>
#include <set>

#include "engine/core/log.h"
#include "engine/platform/settings_values.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::string_view kTag = "settings";
constexpr std::string_view kKeyPrefix = "tankbattle:";
constexpr const char* kDefaultName = "settings.json";

// 0: the value; 1: no such item; 2: no storage at all.
EM_JS(int, tb_storage_read, (const char* key, char** out), {
    let value;
    try {
        value = window.localStorage.getItem(UTF8ToString(key));
    } catch (e) {
        return 2;
    }
    if (value === null) return 1;
    const size = lengthBytesUTF8(value) + 1;
    const text = _malloc(size);
    stringToUTF8(value, text, size);
    HEAPU32[out >> 2] = text;
    return 0;
});

// An empty string on success, else the browser's reason.
EM_JS(char*, tb_storage_write, (const char* key, const char* value), {
    let error = "";
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    } catch (e) {
        error = String(e && e.message ? e.message : e) || "refused";
    }
    const size = lengthBytesUTF8(error) + 1;
    const text = _malloc(size);
    stringToUTF8(error, text, size);
    return text;
});

// Whether the page found this store locked by another tab.
EM_JS(int, tb_store_in_use, (const char* key), {
    const locks = Module["tbSettingsLocks"];
    return locks && locks[UTF8ToString(key)] === false ? 1 : 0;
});

std::string TakeString(char* text) {
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

// Memory: no storage at all; Copy: the store is another tab's.
enum class Backing { Storage, Memory, Copy };

struct SettingsState {
    fs::path path;  // empty: the default
    bool loaded = false;
    Backing backing = Backing::Storage;
    // The stored text could not be parsed; keep it aside before the first
    // write replaces it.
    bool badValue = false;
    std::set<std::string, std::less<>> mistyped;
    json values = json::object();
};

SettingsState& S() {
    static SettingsState state;
    return state;
}

std::string StoreKey(const SettingsState& s) {
    return std::string(kKeyPrefix) + (s.path.empty() ? Settings::DefaultPath() : s.path).string();
}

std::optional<std::string> ReadItem(const std::string& key, bool& noStorage) {
    char* text = nullptr;
    const int result = tb_storage_read(key.c_str(), &text);
    noStorage = result == 2;
    if (result != 0) return std::nullopt;
    return TakeString(text);
}

void LoadLocked(SettingsState& s) {
    if (s.loaded) return;
    s.loaded = true;
    s.values = json::object();
    s.mistyped.clear();
    s.badValue = false;
    s.backing = Backing::Storage;
    const std::string key = StoreKey(s);
    bool noStorage = false;
    const std::optional<std::string> text = ReadItem(key, noStorage);
    if (noStorage) {
        Log::Warning(kTag, "The browser gives this page no storage; settings are kept in memory only");
        s.backing = Backing::Memory;
        return;
    }
    if (tb_store_in_use(key.c_str())) {
        s.backing = Backing::Copy;
        Log::Info(kTag, "Settings {} are in use in another tab; this one keeps its settings in memory and saves "
                        "nothing",
                  key);
    }
    if (!text) return;
    json parsed = json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        Log::Warning(kTag, "Stored settings {} are corrupt; starting with empty settings", key);
        s.badValue = s.backing == Backing::Storage;
        return;
    }
    s.values = std::move(parsed);
}

bool WriteItem(const std::string& key, const std::string& value) {
    const std::string error = TakeString(tb_storage_write(key.c_str(), value.c_str()));
    if (error.empty()) return true;
    Log::Error(kTag, "Cannot write settings {}: {}", key, error);
    return false;
}

bool SaveLocked(SettingsState& s) {
    if (s.backing != Backing::Storage) return true;
    const std::string key = StoreKey(s);
    if (s.badValue) {
        // The unreadable text is kept for whoever wants to look at it.
        bool noStorage = false;
        if (std::optional<std::string> old = ReadItem(key, noStorage)) {
            for (int n = 1; n <= 100; ++n) {
                const std::string bad = key + (n == 1 ? std::string(".bad") : ".bad." + std::to_string(n));
                bool none = false;
                if (ReadItem(bad, none)) continue;
                if (WriteItem(bad, *old)) Log::Warning(kTag, "Kept the unreadable settings as {}", bad);
                break;
            }
        }
    }
    // Text that is not UTF-8 (a field cut mid-character) would make the
    // writer throw; replacing the bad bytes keeps the store valid.
    if (!WriteItem(key, s.values.dump(2, ' ', false, json::error_handler_t::replace))) return false;
    s.badValue = false;
    return true;
}

template <typename Fn>
void Modify(std::string_view key, Fn&& fn) {
    auto& s = S();
    LoadLocked(s);
    fn(s.values, std::string(key));
    SaveLocked(s);
}

template <typename T, typename Fn>
T Read(std::string_view key, T defaultValue, std::string_view expected, Fn&& convert) {
    auto& s = S();
    LoadLocked(s);
    const auto it = s.values.find(std::string(key));
    if (it == s.values.end()) return defaultValue;
    if (std::optional<T> value = convert(*it)) return *value;
    if (s.mistyped.emplace(key).second) {
        Log::Warning(kTag, "Settings value {} is not {}; using the default", key, expected);
    }
    s.badValue = s.backing == Backing::Storage;
    return defaultValue;
}

}  // namespace

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) {
    return Read<std::string>(key, std::string(defaultValue), "a string", settings_values::AsString);
}

int Settings::GetInt(std::string_view key, int defaultValue) {
    return Read<int>(key, defaultValue, "an integer in the int range", settings_values::AsInt);
}

float Settings::GetFloat(std::string_view key, float defaultValue) {
    return Read<float>(key, defaultValue, "a number", settings_values::AsFloat);
}

void Settings::SetString(std::string_view key, std::string_view value) {
    Modify(key, [value](json& values, const std::string& k) { values[k] = std::string(value); });
}

void Settings::SetInt(std::string_view key, int value) {
    Modify(key, [value](json& values, const std::string& k) { values[k] = value; });
}

void Settings::SetFloat(std::string_view key, float value) {
    Modify(key, [value](json& values, const std::string& k) { values[k] = static_cast<double>(value); });
}

bool Settings::HasKey(std::string_view key) {
    auto& s = S();
    LoadLocked(s);
    return s.values.contains(std::string(key));
}

void Settings::DeleteKey(std::string_view key) {
    auto& s = S();
    LoadLocked(s);
    if (s.values.erase(std::string(key)) > 0) SaveLocked(s);
}

bool Settings::Save() {
    auto& s = S();
    LoadLocked(s);
    return SaveLocked(s);
}

bool Settings::InMemoryOnly() {
    auto& s = S();
    LoadLocked(s);
    return s.backing == Backing::Copy;
}

void Settings::SetPath(const fs::path& path) {
    auto& s = S();
    s.path = path;
    s.loaded = false;
    s.badValue = false;
    s.values = json::object();
}

fs::path Settings::Path() {
    const auto& s = S();
    return s.path.empty() ? DefaultPath() : s.path;
}

fs::path Settings::DefaultPath() { return kDefaultName; }

void Settings::Reset() { SetPath({}); }

}  // namespace engine
