#pragma once

// The client's scenes as code: the boot scene that holds the login
// controller and the tank templates, the login screen "UILogin", the
// battle screen "UIBattle" and the arena scene "SceneTemplate".
// Registering builds nothing; loading "Boot" starts the client.

#include <optional>
#include <string_view>

#include "login/server_choice.h"

namespace scenes {

inline constexpr std::string_view kBootScene = "Boot";

struct BootSceneConfig {
    // Overrides the compiled-in server choice (the app's --server).
    std::optional<login::ServerChoice> server;
    // The scene's server setting: 0 intranet, 1 public.
    int urlIndex = 0;
};

void RegisterClientScenes(const BootSceneConfig& config = {});

}  // namespace scenes
