#pragma once

// Packaged resources, read whole as bytes by resource path ("Export/Localization").
//
// A resource path names a packaged file relative to the resource roots, with
// or without its extension: "Export/Localization" finds Export/Localization
// itself, else the first file (by name) in Export/ whose stem is
// "Localization". Roots are searched in order; the default roots are the
// build tree's generated assets, the source tree's assets/ and the installed
// assets. Registered in-memory resources come before any file.
//
// Paths name packaged files only: an absolute path, a ".." component, a
// backslash or a NUL byte is refused and logged.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

using ResourceBytes = std::vector<std::uint8_t>;

class Resources {
public:
    static std::optional<ResourceBytes> LoadBytes(std::string_view path);
    static std::optional<std::string> LoadText(std::string_view path);

    // Serves `bytes` at `path`, ahead of the files. Returns false (and logs)
    // for a path that would be refused on load.
    static bool Register(std::string_view path, ResourceBytes bytes);
    static bool Register(std::string_view path, std::string_view text);
    static void Unregister(std::string_view path);

    // Replaces the roots with `root` alone.
    static void SetRoot(const std::filesystem::path& root);
    static void SetRoots(std::vector<std::filesystem::path> roots);
    static std::vector<std::filesystem::path> Roots();
    static std::vector<std::filesystem::path> DefaultRoots();

    // True when `path` is a relative path that stays below a root.
    static bool IsValidPath(std::string_view path);

    // Default roots, nothing registered. For tests.
    static void Reset();
};

}  // namespace engine
