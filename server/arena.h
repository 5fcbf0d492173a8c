#pragma once

// The arena: a GameScene read from a protobuf text file, shared with the
// client's battle scene. Its obstacles become collision shapes, its player
// starts spawn points; the scene itself goes to every joining player.
//
// Conventions of the file: `pos` is the centre of a piece, `rotation` its
// heading in radians (+X turned to (cos a, 0, -sin a)); a box's x, y, z are
// its full size; a capsule stands upright, `height` including both caps.
// Ground pieces are not obstacles.

#include "gsproto.pb.h"
#include "server/collision.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <optional>
#include <string>
#include <vector>

namespace server {

struct SpawnPoint {
    glm::vec3 mPos{0.0f};
    float mHeading = 0.0f;
};

class Arena {
public:
    // Parses a text-format GameScene. On failure returns nothing and puts
    // the reason in `error`.
    static std::optional<Arena> FromText(const std::string& text, std::string& error);
    static std::optional<Arena> FromFile(const std::string& path, std::string& error);
    static std::optional<Arena> FromScene(const GSProto::GameScene& scene, std::string& error);

    const GSProto::GameScene& Scene() const { return mScene; }
    const std::vector<Shape>& Obstacles() const { return mObstacles; }
    const std::vector<SpawnPoint>& SpawnPoints() const { return mSpawnPoints; }
    // Horizontal extent of the ground (x, z).
    glm::vec2 BoundsMin() const { return mBoundsMin; }
    glm::vec2 BoundsMax() const { return mBoundsMax; }
    bool Inside(const glm::vec3& p, float margin = 0.0f) const;

private:
    GSProto::GameScene mScene;
    std::vector<Shape> mObstacles;
    std::vector<SpawnPoint> mSpawnPoints;
    glm::vec2 mBoundsMin{0.0f};
    glm::vec2 mBoundsMax{0.0f};
};

}  // namespace server
