#include "engine/platform/settings.h"

#include "engine/core/log.h"
#include "engine/platform/settings_values.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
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
    // The path names something that is not a file (a folder): never written.
    bool unusable = false;
    std::set<std::string, std::less<>> mistyped;  // keys already logged
    json values = json::object();
    // The lock on "<file>.lock" while this process owns the file.
    int lockFd = -1;
    // Another running process owns the file: the values are a copy that is
    // never written back.
    bool inMemoryOnly = false;
};

SettingsState& S() {
    static SettingsState state;
    return state;
}

std::string ErrnoText() { return std::strerror(errno); }

fs::path ResolvedPath(const SettingsState& s) { return s.path.empty() ? Settings::DefaultPath() : s.path; }

// A settings file that is a symbolic link is the user's way of keeping it
// elsewhere: reads and writes go to what it points at, and the link stays.
fs::path FileBehindLinks(fs::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(path, ec)) return path;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// A temporary this old is no write in progress, whoever made it.
constexpr auto kLeftoverAge = std::chrono::minutes(10);

// Temporary files of writes that a crash or a kill cut short: all of them
// when this process owns the file (no one else writes it), else only those
// old enough to be leftovers.
void RemoveStaleTemporaries(const fs::path& path, bool owner) {
    const std::string prefix = path.filename().string() + ".tmp-";
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        std::error_code kind;
        if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
        if (!owner) {
            const auto written = it->last_write_time(kind);
            if (kind || fs::file_time_type::clock::now() - written < kLeftoverAge) continue;
        }
        std::error_code gone;
        if (fs::remove(it->path(), gone)) Log::Info(kTag, "Removed the leftover {}", it->path().string());
    }
}

enum class Lock { Held, TakenByOther, Unavailable };

// The file is owned by whoever holds an advisory lock on "<file>.lock" (the
// file itself is replaced by every write, so it cannot carry the lock). It
// is held until the path changes or the process ends.
Lock TakeLock(SettingsState& s, const fs::path& path) {
    if (s.lockFd >= 0) return Lock::Held;
    const fs::path lockPath = path.string() + ".lock";
    std::error_code ec;
    if (!lockPath.parent_path().empty()) fs::create_directories(lockPath.parent_path(), ec);
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return Lock::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        return taken ? Lock::TakenByOther : Lock::Unavailable;
    }
    s.lockFd = fd;
    return Lock::Held;
}

void ReleaseLock(SettingsState& s) {
    if (s.lockFd >= 0) ::close(s.lockFd);
    s.lockFd = -1;
    s.inMemoryOnly = false;
}

void KeepInMemory(SettingsState& s, const fs::path& path) {
    s.inMemoryOnly = true;
    Log::Info(kTag, "Settings file {} is in use by another running client; this one keeps its settings in memory "
                    "and saves nothing",
              path.string());
}

// Where an unreadable file is kept: "<file>.bad", then "<file>.bad.2" and
// on, so an earlier one is never overwritten. Empty once all are taken.
fs::path FreeBackupName(const fs::path& path) {
    constexpr int kMaxBackups = 100;
    for (int n = 1; n <= kMaxBackups; ++n) {
        fs::path bad = path.string() + (n == 1 ? std::string(".bad") : ".bad." + std::to_string(n));
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(bad, ec))) return bad;
    }
    return {};
}

void LoadLocked(SettingsState& s) {
    if (s.loaded) return;
    s.loaded = true;
    s.values = json::object();
    s.mistyped.clear();
    s.unusable = false;
    const fs::path path = FileBehindLinks(ResolvedPath(s));
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        Log::Error(kTag, "Settings path {} is a directory, not a file; settings are not kept", path.string());
        s.unusable = true;
        return;
    }
    switch (TakeLock(s, path)) {
        case Lock::Held: RemoveStaleTemporaries(path, /*owner=*/true); break;
        case Lock::TakenByOther: KeepInMemory(s, path); break;  // its write may be in progress
        case Lock::Unavailable: RemoveStaleTemporaries(path, /*owner=*/false); break;
    }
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
    if (s.unusable) return false;
    if (s.inMemoryOnly) return true;
    const fs::path path = FileBehindLinks(ResolvedPath(s));
    // The folder may have come into being since the file was read.
    if (TakeLock(s, path) == Lock::TakenByOther) {
        KeepInMemory(s, path);
        return true;
    }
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
        const fs::path bad = FreeBackupName(path);
        if (bad.empty()) {
            Log::Warning(kTag, "Too many kept settings files beside {}; the unreadable one is replaced", path.string());
        } else if (::rename(path.c_str(), bad.c_str()) == 0) {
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
    auto& s = S();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    fn(s.values, std::string(key));
    SaveLocked(s);
}

// A value of another type than its reader expects makes the file as
// suspect as a corrupt one: it is logged (once a key) and the file is kept
// aside at the next write. The value itself stays for readers of its type.
template <typename T, typename Fn>
T Read(std::string_view key, T defaultValue, std::string_view expected, Fn&& convert) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    const auto it = s.values.find(std::string(key));
    if (it == s.values.end()) return defaultValue;
    if (std::optional<T> value = convert(*it)) return *value;
    if (s.mistyped.emplace(key).second) {
        Log::Warning(kTag, "Settings value {} is not {}; using the default", key, expected);
    }
    s.badFile = true;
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
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    return s.values.contains(std::string(key));
}

void Settings::DeleteKey(std::string_view key) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    if (s.values.erase(std::string(key)) > 0) SaveLocked(s);
}

bool Settings::Save() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    return SaveLocked(s);
}

void Settings::SetPath(const fs::path& path) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    ReleaseLock(s);
    s.path = path;
    s.loaded = false;
    s.badFile = false;
    s.unusable = false;
    s.values = json::object();
}

bool Settings::InMemoryOnly() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    return s.inMemoryOnly;
}

fs::path Settings::Path() {
    auto& s = S();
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
