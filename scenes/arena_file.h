#pragma once

// The arena file, packaged as a resource: the development server reads the
// same file. Its format and the checks of its items are in rules/arena_rules.h.

#include <string_view>

#include "gsproto.pb.h"

namespace scenes {

inline constexpr std::string_view kArenaResource = "arena.txt";

// Reads and parses the arena resource. A missing or malformed file is
// logged and gives an empty arena: the battle goes on without obstacles.
GSProto::GameScene LoadArenaFile(std::string_view resourcePath = kArenaResource);

}  // namespace scenes
