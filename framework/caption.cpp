/*
 * Resolves a key in falling steps, each tried only when the one before finds no row. The
 * formatting overload in the header starts from this result and comes back here to log when fmt
 * throws.
 */
#include "framework/caption.h"

#include "engine/core/log.h"
#include "framework/game_res.h"
#include "framework/loc_manager.h"

namespace framework {

std::string Caption(VkGame::enLanguage key) {
    engine::Ref<LocManager> loc = LocManager::GetInstance();
    if (!loc->IsInitialised()) GameRes::Init();
    if (std::optional<std::string> text = loc->GetText(key)) return *std::move(text);
    if (std::optional<std::string> english = loc->GetText(key, VkGame::KEY_EN))
        return *std::move(english);
    const std::string& name = VkGame::enLanguage_Name(key);
    // Protobuf gives an empty name for a number the enum does not define; an undefined 9999 would
    // show as "#9999".
    return name.empty() ? "#" + std::to_string(static_cast<int>(key)) : name;
}

namespace detail {
void ReportCaptionFormatError(VkGame::enLanguage key, const std::string& text, const char* what) {
    engine::Log::Warning("Caption", "text of {} does not take its values ({}): {}",
                         VkGame::enLanguage_Name(key), what, text);
}
}  // namespace detail

}  // namespace framework
