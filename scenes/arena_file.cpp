/*
 * Fetches the arena text from the resources and has rules::ParseArenaText turn it into a scene,
 * without checking the items.
 */
#include "scenes/arena_file.h"

#include <optional>

#include "engine/core/log.h"
#include "engine/platform/resources.h"
#include "rules/arena_rules.h"

namespace scenes {

namespace {
constexpr std::string_view kTag = "scenes";
}  // namespace

GSProto::GameScene LoadArenaFile(std::string_view resourcePath) {
    GSProto::GameScene scene;
    std::optional<std::string> text = engine::Resources::LoadText(resourcePath);
    if (!text) {
        engine::Log::Error(kTag, "Arena Missing|{}", resourcePath);
        return scene;
    }
    std::string error;
    if (!rules::ParseArenaText(*text, scene, error)) {
        // No early return is needed: the failed parse has already emptied scene.
        engine::Log::Error(kTag, "Arena Parse Fail|{}: {}", resourcePath, error);
    }
    return scene;
}

}  // namespace scenes
