/*
 * Gives a test its own scratch directory, plus two helpers that write and read whole files as raw
 * bytes. The directory lives exactly as long as its TempDir object unless kept, so a path taken
 * from it must not be used after that object goes out of scope.
 */
#pragma once

// A fresh folder under the test temp dir, removed with everything in it
// unless Keep() was called (to look at what a failed test left).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "tb-test") {
        // mkdtemp overwrites the six X characters in place, so the string must be writable and
        // afterwards holds the real name.
        std::string pattern = (std::filesystem::path(testing::TempDir()) / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        mPath = pattern;
    }
    ~TempDir() {
        if (mKeep) return;
        // The error_code overloads keep a failed cleanup from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::permissions(mPath, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(mPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    void Keep() { mKeep = true; }

private:
    std::filesystem::path mPath;
    bool mKeep = false;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testsupport
