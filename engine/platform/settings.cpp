#include "engine/platform/settings.h"

#include "engine/core/log.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::string_view kTag = "settings";

struct SettingsState {
    std::mutex mutex;
    fs::path path;  // empty: the default
    bool loaded = false;
    // The file on disk could not be read or parsed; move it aside before
    // the first write replaces it.
    bool badFile = false;
    json values = json::object();
};

SettingsState& State() {
    static SettingsState state;
    return state;
}

std::string ErrnoText() { return std::strerror(errno); }

fs::path ResolvedPath(const SettingsState& s) { return s.path.empty() ? Settings::DefaultPath() : s.path; }

void LoadLocked(SettingsState& s) {
    if (s.loaded) return;
    s.loaded = true;
    s.values = json::object();
    const fs::path path = ResolvedPath(s);
    std::error_code ec;
    if (!fs::exists(path, ec)) return;

    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
        Log::Warning(kTag, "Cannot read settings file {}: {}; starting with empty settings", path.string(),
                     ErrnoText());
        s.badFile = true;
        return;
    }
    json parsed = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        Log::Warning(kTag, "Settings file {} is corrupt; starting with empty settings", path.string());
        s.badFile = true;
        return;
    }
    s.values = std::move(parsed);
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The rename is only durable once the folder's entry is on disk too.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool SaveLocked(SettingsState& s) {
    const fs::path path = ResolvedPath(s);
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        Log::Error(kTag, "Cannot create settings folder {}: {}", folder.string(), ec.message());
        return false;
    }

    // Text that is not UTF-8 (a field cut mid-character) would make the
    // writer throw; replacing the bad bytes keeps the file valid.
    const std::string text = s.values.dump(2, ' ', false, json::error_handler_t::replace) + "\n";

    std::string temp = path.string() + ".tmp-XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        Log::Error(kTag, "Cannot create a temporary settings file in {}: {}", folder.string(), ErrnoText());
        return false;
    }
    temp.assign(name.data());
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    const std::string writeError = written ? std::string{} : ErrnoText();
    if (::close(fd) != 0 || !written) {
        Log::Error(kTag, "Cannot write settings file {}: {}", temp,
                   writeError.empty() ? ErrnoText() : writeError);
        ::unlink(temp.c_str());
        return false;
    }

    if (s.badFile) {
        const fs::path bad = path.string() + ".bad";
        if (::rename(path.c_str(), bad.c_str()) == 0) {
            Log::Warning(kTag, "Kept the unreadable settings file as {}", bad.string());
        } else if (errno != ENOENT) {
            Log::Warning(kTag, "Cannot keep the unreadable settings file as {}: {}", bad.string(), ErrnoText());
        }
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        Log::Error(kTag, "Cannot replace settings file {}: {}", path.string(), ErrnoText());
        ::unlink(temp.c_str());
        return false;
    }
    s.badFile = false;
    SyncFolder(folder);
    return true;
}

// Runs `fn` on the loaded values and writes the store when it changed them.
template <typename Fn>
void Modify(std::string_view key, Fn&& fn) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    fn(s.values, std::string(key));
    SaveLocked(s);
}

template <typename T, typename Fn>
T Read(std::string_view key, T defaultValue, Fn&& convert) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    const auto it = s.values.find(std::string(key));
    if (it == s.values.end()) return defaultValue;
    return convert(*it, defaultValue);
}

}  // namespace

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) {
    return Read<std::string>(key, std::string(defaultValue), [](const json& v, std::string fallback) {
        return v.is_string() ? v.get<std::string>() : fallback;
    });
}

int Settings::GetInt(std::string_view key, int defaultValue) {
    return Read<int>(key, defaultValue, [](const json& v, int fallback) {
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            return u <= static_cast<std::uint64_t>(INT_MAX) ? static_cast<int>(u) : fallback;
        }
        if (v.is_number_integer()) {
            const auto i = v.get<std::int64_t>();
            return i >= INT_MIN && i <= INT_MAX ? static_cast<int>(i) : fallback;
        }
        return fallback;
    });
}

float Settings::GetFloat(std::string_view key, float defaultValue) {
    return Read<float>(key, defaultValue, [](const json& v, float fallback) {
        return v.is_number() ? static_cast<float>(v.get<double>()) : fallback;
    });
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
    auto& s = State();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    return s.values.contains(std::string(key));
}

void Settings::DeleteKey(std::string_view key) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    if (s.values.erase(std::string(key)) > 0) SaveLocked(s);
}

bool Settings::Save() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    return SaveLocked(s);
}

void Settings::SetPath(const fs::path& path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.path = path;
    s.loaded = false;
    s.badFile = false;
    s.values = json::object();
}

fs::path Settings::Path() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return ResolvedPath(s);
}

fs::path Settings::DefaultPath() {
    fs::path base;
    // Relative values are to be ignored, as the base-directory rules say.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
        base = fs::path(home) / ".config";
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        base = fs::path(pw->pw_dir) / ".config";
    } else {
        base = ".";
    }
    return base / "tankbattle" / "settings.json";
}

void Settings::Reset() { SetPath({}); }

}  // namespace engine
