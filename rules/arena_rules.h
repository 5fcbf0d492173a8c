#pragma once

// Reading and checking an arena: a GSProto::GameScene in protobuf text
// format, which the client builds its battle scene from and the development
// server its obstacles and spawn points.
//
// Conventions of the file: `pos` is a piece's centre; `rotation` is a
// heading in radians (+X turned to (cos a, 0, -sin a)); box sizes are full
// sizes; capsules stand upright and their height includes both caps; the
// ground's top face is at y = 0.

#include <string>

#include "gsproto.pb.h"

namespace rules {

// Parses arena text; false with the first error in `error` (and `out` empty).
bool ParseArenaText(const std::string& text, GSProto::GameScene& out, std::string& error);

// Whether the item's position and rotation are finite.
bool CheckPlacement(const GSProto::SceneItem& item, std::string& error);

// Whether the item has a known shape with positive, finite sizes.
bool CheckShape(const GSProto::SceneItem& item, std::string& error);

// Whether an item can be built: finite placement, a known item type, and for
// ground and brick pieces a sound shape. False with the reason.
bool CheckArenaItem(const GSProto::SceneItem& item, std::string& error);

}  // namespace rules
