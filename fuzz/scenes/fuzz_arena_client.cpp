// Arbitrary text as the arena file on the client: parsed, and what parses
// is built into the battle scene (ground, bricks, colliders, markers).

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "fuzz/fuzz_quiet.h"
#include "rules/arena_rules.h"
#include "scenes/scene_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::SilenceLog();
    GSProto::GameScene scene;
    std::string error;
    if (!rules::ParseArenaText(std::string(reinterpret_cast<const char*>(data), size), scene, error)) return 0;
    if (scene.szsceneitemlist_size() > 2000) return 0;  // the file is the game's own; keep runs fast
    scenes::BuildArena(scene);
    engine::Engine::Step(0.02);
    engine::Engine::Reset();
    return 0;
}
