#pragma once

// A fresh folder for a fuzz target's files, made once per process and
// removed when the process exits normally.
//
// It is made in memory (/dev/shm) where the machine has that: targets write
// a file for every input, the settings file synced to disk among them, and
// on a loaded disk each sync takes milliseconds.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzzsupport {

inline std::filesystem::path MakeTempDir(const std::string& prefix) {
    struct Made {
        std::vector<std::filesystem::path> folders;
        ~Made() {
            std::error_code ec;
            for (const auto& f : folders) std::filesystem::remove_all(f, ec);
        }
    };
    static Made made;
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path base =
        std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0 ? shm
                                                                                    : std::filesystem::temp_directory_path();
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    made.folders.emplace_back(pattern);
    return pattern;
}

}  // namespace fuzzsupport
