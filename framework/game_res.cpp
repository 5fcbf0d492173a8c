#include "framework/game_res.h"

#include "engine/core/log.h"
#include "framework/loc_manager.h"

namespace framework {

namespace {
constexpr std::string_view kTag = "GameRes";
// The tables that ship are a few hundred bytes each; a file far past this
// is not one of them, and decoding it would take seconds and gigabytes.
constexpr size_t kMaxTableBytes = size_t{1} << 20;
}

void GameRes::Init() {
    GetInstance()->Initlize();
}

void GameRes::Initlize() {
    LocManager::GetInstance()->Initlize();
}

std::optional<engine::ResourceBytes> GameRes::ReadTable(std::string_view strTableName) {
    std::optional<engine::ResourceBytes> bytes = engine::Resources::LoadBytes(strTableName);
    if (!bytes) {
        engine::Log::Warning(kTag, "LoadData {} Error !!!  Please Check FileName!!!", strTableName);
    } else if (bytes->size() > kMaxTableBytes) {
        engine::Log::Error(kTag, "LoadData {}: {} bytes, over {}", strTableName, bytes->size(), kMaxTableBytes);
        return std::nullopt;
    }
    return bytes;
}

void GameRes::ReportDecodeFailure(std::string_view strTableName) {
    engine::Log::Error(kTag, "Deserialize fail---{}", strTableName);
}

}  // namespace framework
