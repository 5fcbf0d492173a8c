// Arbitrary bytes as the packaged data tables: the localisation index and
// the language tables it names, loaded the way the game loads them at start
// and read back for every caption.
//
// Input layout: a 2-byte big-endian length, that many bytes of the index
// table, and the rest as the table every name in the index resolves to.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/resources.h"
#include "framework/game_res.h"
#include "framework/loc_manager.h"
#include "fuzz/fuzz_quiet.h"
#include "vkgame.pb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::SilenceLog();
    if (size < 2) return 0;
    const size_t indexSize = std::min<size_t>((size_t{data[0]} << 8) | data[1], size - 2);
    const std::string_view index(reinterpret_cast<const char*>(data + 2), indexSize);
    const std::string_view table(reinterpret_cast<const char*>(data + 2 + indexSize), size - 2 - indexSize);

    engine::Engine::Reset();
    engine::Resources::Reset();
    engine::Resources::SetRoots({});
    engine::Resources::Register("Export/Localization", index);
    VkGame::Localization parsed;
    if (parsed.ParseFromArray(index.data(), static_cast<int>(index.size()))) {
        for (const auto& row : parsed.mszdatalist()) engine::Resources::Register("Export/" + row.mlanguage(), table);
    }
    framework::LocManager& loc = *framework::LocManager::GetInstance();
    loc.Initlize();
    for (int type = 0; type < 256; ++type) {
        if (!VkGame::enLanguage_IsValid(type)) continue;
        for (const auto& [language, name] : loc.mLocDic) {
            (void)loc.GetText(static_cast<VkGame::enLanguage>(type), language);
        }
        (void)loc.GetText(static_cast<VkGame::enLanguage>(type));
    }
    engine::Engine::Reset();
    return 0;
}
