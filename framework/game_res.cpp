/*
 * Holds the parts of table loading that need no template: LoadData reads and reports through the
 * helpers here. Start-up runs from Init to LocManager, which calls back into LoadData on this same
 * singleton for each table.
 */
#include "framework/game_res.h"

#include "engine/core/log.h"
#include "framework/loc_manager.h"

namespace framework {

namespace {
constexpr std::string_view kTag = "GameRes";
}

void GameRes::Init() {
    GetInstance()->Initlize();
}

void GameRes::Initlize() {
    LocManager::GetInstance()->Initlize();
}

std::optional<engine::ResourceBytes> GameRes::ReadTable(std::string_view strTableName) {
    std::optional<engine::ResourceBytes> bytes = engine::Resources::LoadBytes(strTableName);
    if (!bytes)
        engine::Log::Warning(kTag, "LoadData {} Error !!!  Please Check FileName!!!", strTableName);
    return bytes;
}

void GameRes::ReportDecodeFailure(std::string_view strTableName) {
    engine::Log::Error(kTag, "Deserialize fail---{}", strTableName);
}

}  // namespace framework
