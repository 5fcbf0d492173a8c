/*
 * Turns a GameScene into the data the server plays on: obstacles, spawn points and the ground's
 * bounds. FromFile reads the text and hands it to FromText, which parses it and hands the scene to
 * FromScene, where the items are checked and sorted by kind. The first bad item ends the load with
 * no arena and a reason in the error string. An arena that is returned has at least one ground
 * piece and one spawn point.
 */
#include "server/arena.h"

#include "rules/arena_rules.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace server {

namespace {

glm::vec3 ToVec(const GSProto::PBVector3& v) { return {v.x(), v.y(), v.z()}; }

// The collision shape of an item that passed rules::CheckShape.
Shape ReadShape(const GSProto::SceneItem& item) {
    Shape out;
    out.mCenter = ToVec(item.pos());
    out.mHeading = item.rotation();
    switch (item.ishapetype()) {
        case GSProto::enShape_Box:
            // The file gives full sizes and Shape::Box takes half extents, so a box 4 wide is
            // passed as 2. The factory also sets the pose that the box tests need.
            return Shape::Box(out.mCenter, out.mHeading,
                              glm::vec3{item.boxshape().x(), item.boxshape().y(), item.boxshape().z()} * 0.5f);
        case GSProto::enShape_Sphere:
            out.mKind = Shape::Kind::Sphere;
            out.mRadius = item.sphereshape().radius();
            break;
        // Capsules share the default branch, so an unknown shape type would be read as one;
        // CheckShape has to run first.
        default:
            out.mKind = Shape::Kind::Capsule;
            out.mRadius = item.capsuleshape().radius();
            out.mHeight = item.capsuleshape().height();
            break;
    }
    return out;
}

}  // namespace

std::optional<Arena> Arena::FromText(const std::string& text, std::string& error) {
    GSProto::GameScene scene;
    if (!rules::ParseArenaText(text, scene, error)) return std::nullopt;
    return FromScene(scene, error);
}

std::optional<Arena> Arena::FromFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto arena = FromText(text.str(), error);
    // Puts the path before the reason that FromText left, which may already name an item.
    if (!arena) error = path + ": " + error;
    return arena;
}

std::optional<Arena> Arena::FromScene(const GSProto::GameScene& scene, std::string& error) {
    Arena arena;
    arena.mScene = scene;
    // The limits start inside out, so the first ground piece replaces both whatever its position.
    glm::vec2 groundMin{std::numeric_limits<float>::max()}, groundMax{std::numeric_limits<float>::lowest()};
    bool haveGround = false;
    for (int i = 0; i < scene.szsceneitemlist_size(); ++i) {
        const auto& item = scene.szsceneitemlist(i);
        // Items are counted from 1 in messages: index 0 is reported as "item 1".
        const std::string where = "item " + std::to_string(i + 1) + ": ";
        // Placement is checked for every item, even kinds skipped below; the shape only for ground
        // and bricks, which are the ones passed to ReadShape.
        if (!rules::CheckPlacement(item, error)) {
            error = where + error;
            return std::nullopt;
        }
        switch (item.isceneitemtype()) {
            case GSProto::enSceneItem_Ground: {
                if (!rules::CheckShape(item, error)) { error = where + error; return std::nullopt; }
                const Shape ground = ReadShape(item);
                // The ground's horizontal extent bounds the play area; rotated
                // ground pieces count by their bounding circle.
                glm::vec2 half{ground.mHalfExtents.x, ground.mHalfExtents.z};
                if (ground.mKind != Shape::Kind::Box) half = glm::vec2{ground.mRadius};
                else if (std::abs(ground.mHeading) > 1e-4f) half = glm::vec2{glm::length(half)};
                const glm::vec2 c{ground.mCenter.x, ground.mCenter.z};
                // The bounds grow to one rectangle around all ground pieces, so gaps between
                // pieces lie inside it too.
                groundMin = glm::min(groundMin, c - half);
                groundMax = glm::max(groundMax, c + half);
                haveGround = true;
                break;
            }
            case GSProto::enSceneItem_Brick: {
                if (!rules::CheckShape(item, error)) { error = where + error; return std::nullopt; }
                arena.mObstacles.push_back(ReadShape(item));
                break;
            }
            case GSProto::enSceneItem_PlayerStart:
                arena.mSpawnPoints.push_back({ToVec(item.pos()), item.rotation()});
                break;
            default:
                break;  // bullet placeholders and unknown kinds carry nothing for the server
        }
    }
    // Without this check the inside-out starting limits would become the bounds.
    if (!haveGround) {
        error = "no ground piece";
        return std::nullopt;
    }
    if (arena.mSpawnPoints.empty()) {
        error = "no player start";
        return std::nullopt;
    }
    arena.mBoundsMin = groundMin;
    arena.mBoundsMax = groundMax;
    return arena;
}

bool Arena::Inside(const glm::vec3& p, float margin) const {
    // The bounds are 2D, so their y is compared with the world's z, and height is ignored. Edges
    // count as inside. A positive margin widens the area and a negative one shrinks it: with
    // bounds of -10 to 10 and a margin of -1, 9 passes and 9.5 does not.
    return p.x >= mBoundsMin.x - margin && p.x <= mBoundsMax.x + margin && p.z >= mBoundsMin.y - margin &&
           p.z <= mBoundsMax.y + margin;
}

}  // namespace server
