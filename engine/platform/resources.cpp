/*
 * Finds a resource by its normalised path, first in an in-memory map and then under each root
 * folder in order, and returns its whole content. The map and the root list live in one
 * process-wide state behind one mutex. Loading copies the roots under the lock and releases it
 * before touching the disk, so slow reads don't hold up other callers. Registration and lookup
 * normalise paths the same way, so different spellings meet at one key.
 */
#include "engine/platform/resources.h"

#include "engine/core/log.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTag = "resources";

struct ResourcesState {
    std::mutex mutex;
    std::vector<fs::path> roots = Resources::DefaultRoots();
    std::map<std::string, ResourceBytes, std::less<>> registered;
};

ResourcesState& S() {
    // Built on first use, which the language makes thread-safe, so there is no start-up order to
    // keep.
    static ResourcesState state;
    return state;
}

// "./a//b" and "a/b" name the same resource.
std::string Normalise(std::string_view path) { return fs::path(path).lexically_normal().generic_string(); }

std::optional<ResourceBytes> ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    ResourceBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// An exact file wins; otherwise the whole requested file name is compared with each candidate's
// stem. "a/b.c" can therefore match a/b.c.txt, whose stem is "b.c", but not a/b.txt.
std::optional<fs::path> FindIn(const fs::path& root, const fs::path& relative) {
    std::error_code ec;
    const fs::path exact = root / relative;
    if (fs::is_regular_file(exact, ec)) return exact;

    const fs::path folder = exact.parent_path();
    const fs::path stem = relative.filename();
    std::vector<fs::path> matches;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& candidate = it->path();
        if (candidate.stem() == stem && it->is_regular_file(ec)) matches.push_back(candidate);
    }
    if (matches.empty()) return std::nullopt;
    // Directory iteration has no set order; taking the smallest path makes the choice repeatable
    // when, say, both x.csv and x.json match "x".
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

bool Resources::IsValidPath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos) return false;
    // Tested before normalising, so "a/../b" is refused although it would reduce to "b".
    for (const auto& part : fs::path(path)) {
        if (part == "..") return false;
    }
    // Rejects spellings such as "./" that reduce to the root folder itself.
    return !Normalise(path).empty() && Normalise(path) != ".";
}

std::optional<ResourceBytes> Resources::LoadBytes(std::string_view path) {
    if (!IsValidPath(path)) {
        Log::Warning(kTag, "Refused resource path \"{}\": resources are named by relative paths", path);
        return std::nullopt;
    }
    const std::string key = Normalise(path);
    std::vector<fs::path> roots;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        if (auto it = s.registered.find(key); it != s.registered.end()) return it->second;
        roots = s.roots;
    }
    for (const auto& root : roots) {
        // The first root with a match decides: if that file cannot be read, the load fails without
        // trying later roots.
        if (auto file = FindIn(root, key)) {
            auto bytes = ReadFile(*file);
            if (!bytes) Log::Warning(kTag, "Cannot read resource file {}", file->string());
            return bytes;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    auto bytes = LoadBytes(path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool Resources::Register(std::string_view path, ResourceBytes bytes) {
    if (!IsValidPath(path)) {
        Log::Warning(kTag, "Refused resource path \"{}\": resources are named by relative paths", path);
        return false;
    }
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.registered[Normalise(path)] = std::move(bytes);
    return true;
}

bool Resources::Register(std::string_view path, std::string_view text) {
    return Register(path, ResourceBytes(text.begin(), text.end()));
}

void Resources::Unregister(std::string_view path) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (auto it = s.registered.find(Normalise(path)); it != s.registered.end()) s.registered.erase(it);
}

void Resources::SetRoot(const fs::path& root) { SetRoots({root}); }

void Resources::SetRoots(std::vector<fs::path> roots) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.roots = std::move(roots);
}

std::vector<fs::path> Resources::Roots() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.roots;
}

std::vector<fs::path> Resources::DefaultRoots() {
    return {TB_ASSETS_BUILD_DIR, TB_ASSETS_SOURCE_DIR, TB_ASSETS_INSTALL_DIR};
}

void Resources::Reset() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // DefaultRoots takes no lock, so it may be called here; calling SetRoots or Roots while
    // holding this non-recursive mutex would deadlock.
    s.roots = DefaultRoots();
    s.registered.clear();
}

}  // namespace engine
