#pragma once

// The battle's world scene "SceneTemplate": the arena built from the arena
// file (ground, bricks with their colliders, player-start and bullet
// markers) and the "DeathCamera" object that takes over the local player's
// view while the local tank is gone.

#include <string>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "gsproto.pb.h"
#include "scenes/arena_file.h"

namespace scenes {

inline constexpr std::string_view kSceneTemplateScene = "SceneTemplate";
inline constexpr std::string_view kSceneTemplateRoot = "SceneTemplateRoot";

// The death camera's view: from above and behind the point it is moved to,
// looking down at it; a little farther out than the tank's own camera, so
// a death draws back from the spot.
inline constexpr float kDeathCameraHeight = 27.0f;
inline constexpr float kDeathCameraBack = 5.0f;

// Builds the arena's pieces under a new "SceneTemplateRoot". Items that
// cannot be built are logged and left out.
engine::Ref<engine::GameObject> BuildArena(const GSProto::GameScene& scene);

// The "DeathCamera" object with its camera, disabled until a death.
engine::Ref<engine::GameObject> BuildDeathCamera();

// The whole scene, from the arena resource.
void BuildSceneTemplate(std::string_view arenaResource = kArenaResource);

// Registers the "SceneTemplate" builder (replacing any earlier one).
void RegisterSceneTemplate(std::string arenaResource = std::string(kArenaResource));

}  // namespace scenes
