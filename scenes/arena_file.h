#pragma once

// The arena file: a GSProto::GameScene in protobuf text format, packaged as
// a resource and read by the development server too.
//
// Conventions shared with the server: `pos` is a piece's centre; `rotation`
// is a heading in radians (+X turned to (cos a, 0, -sin a)); box sizes are
// full sizes; capsules stand upright and their height includes both caps;
// the ground's top face is at y = 0.

#include <string>
#include <string_view>

#include "gsproto.pb.h"

namespace scenes {

inline constexpr std::string_view kArenaResource = "arena.txt";

// Reads and parses the arena resource. A missing or malformed file is
// logged and gives an empty arena: the battle goes on without obstacles.
GSProto::GameScene LoadArenaFile(std::string_view resourcePath = kArenaResource);

// Parses arena text; false with the first error in `error`.
bool ParseArenaText(const std::string& text, GSProto::GameScene& out, std::string& error);

// Whether an item can be built: finite placement, and for ground and brick
// pieces a known shape with positive, finite sizes. False with the reason.
bool CheckArenaItem(const GSProto::SceneItem& item, std::string& error);

}  // namespace scenes
