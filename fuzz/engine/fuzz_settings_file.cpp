// Arbitrary bytes as the settings file: read every kind of value from it,
// then write, as the game does at a join.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/settings.h"
#include "fuzz/fuzz_quiet.h"
#include "fuzz/fuzz_temp_dir.h"

namespace {

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        fuzzsupport::SilenceLog();
        return fuzzsupport::MakeTempDir("fuzz-settings");
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path folder = Folder();
    std::error_code ec;
    // Backups of unreadable files pile up otherwise.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove(entry.path(), ec);
    const std::filesystem::path file = folder / "settings.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::Settings::SetPath(file);
    for (const char* key : {"NickName", "UserUUID", "Volume", ""}) {
        (void)engine::Settings::GetString(key, "d");
        (void)engine::Settings::GetInt(key, 1);
        (void)engine::Settings::GetFloat(key, 1.0f);
        (void)engine::Settings::HasKey(key);
    }
    engine::Settings::SetString("NickName", std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 40)));
    engine::Settings::SetPath(file);
    (void)engine::Settings::GetString("NickName");
    return 0;
}
