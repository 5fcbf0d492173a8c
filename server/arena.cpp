#include "server/arena.h"

#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/text_format.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace server {

namespace {

bool Finite(const GSProto::PBVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

glm::vec3 ToVec(const GSProto::PBVector3& v) { return {v.x(), v.y(), v.z()}; }

// Reads the shape of an item; false with the reason when it is incomplete.
bool ReadShape(const GSProto::SceneItem& item, Shape& out, std::string& error) {
    out.mCenter = ToVec(item.pos());
    out.mHeading = item.rotation();
    switch (item.ishapetype()) {
        case GSProto::enShape_Box:
            if (!item.has_boxshape()) { error = "box without boxShape"; return false; }
            out.mKind = Shape::Kind::Box;
            out.mHalfExtents = glm::vec3{item.boxshape().x(), item.boxshape().y(), item.boxshape().z()} * 0.5f;
            if (!(out.mHalfExtents.x > 0 && out.mHalfExtents.y > 0 && out.mHalfExtents.z > 0) ||
                !std::isfinite(out.mHalfExtents.x + out.mHalfExtents.y + out.mHalfExtents.z)) {
                error = "box size must be positive";
                return false;
            }
            return true;
        case GSProto::enShape_Sphere:
            if (!item.has_sphereshape()) { error = "sphere without sphereShape"; return false; }
            out.mKind = Shape::Kind::Sphere;
            out.mRadius = item.sphereshape().radius();
            if (!(out.mRadius > 0) || !std::isfinite(out.mRadius)) { error = "sphere radius must be positive"; return false; }
            return true;
        case GSProto::enShape_Capsule:
            if (!item.has_capsuleshape()) { error = "capsule without capsuleShape"; return false; }
            out.mKind = Shape::Kind::Capsule;
            out.mRadius = item.capsuleshape().radius();
            out.mHeight = item.capsuleshape().height();
            if (!(out.mRadius > 0) || !std::isfinite(out.mRadius) || !std::isfinite(out.mHeight)) {
                error = "capsule radius must be positive";
                return false;
            }
            return true;
        default:
            error = "unknown shape type " + std::to_string(item.ishapetype());
            return false;
    }
}

}  // namespace

std::optional<Arena> Arena::FromText(const std::string& text, std::string& error) {
    GSProto::GameScene scene;
    google::protobuf::TextFormat::Parser parser;
    // Parse errors would go to protobuf's own log; collect them instead.
    struct Collector : google::protobuf::io::ErrorCollector {
        std::string mText;
        void AddError(int line, int column, const std::string& message) override {
            if (mText.empty()) mText = "line " + std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": " + message;
        }
    } collector;
    parser.RecordErrorsTo(&collector);
    if (!parser.ParseFromString(text, &scene)) {
        error = collector.mText.empty() ? "not a GameScene in text format" : collector.mText;
        return std::nullopt;
    }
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
    if (!arena) error = path + ": " + error;
    return arena;
}

std::optional<Arena> Arena::FromScene(const GSProto::GameScene& scene, std::string& error) {
    Arena arena;
    arena.mScene = scene;
    glm::vec2 groundMin{std::numeric_limits<float>::max()}, groundMax{std::numeric_limits<float>::lowest()};
    bool haveGround = false;
    for (int i = 0; i < scene.szsceneitemlist_size(); ++i) {
        const auto& item = scene.szsceneitemlist(i);
        const std::string where = "item " + std::to_string(i + 1) + ": ";
        if (!Finite(item.pos()) || !std::isfinite(item.rotation())) {
            error = where + "position and rotation must be finite";
            return std::nullopt;
        }
        switch (item.isceneitemtype()) {
            case GSProto::enSceneItem_Ground: {
                Shape ground;
                if (!ReadShape(item, ground, error)) { error = where + error; return std::nullopt; }
                // The ground's horizontal extent bounds the play area; rotated
                // ground pieces count by their bounding circle.
                glm::vec2 half{ground.mHalfExtents.x, ground.mHalfExtents.z};
                if (ground.mKind != Shape::Kind::Box) half = glm::vec2{ground.mRadius};
                else if (std::abs(ground.mHeading) > 1e-4f) half = glm::vec2{glm::length(half)};
                const glm::vec2 c{ground.mCenter.x, ground.mCenter.z};
                groundMin = glm::min(groundMin, c - half);
                groundMax = glm::max(groundMax, c + half);
                haveGround = true;
                break;
            }
            case GSProto::enSceneItem_Brick: {
                Shape shape;
                if (!ReadShape(item, shape, error)) { error = where + error; return std::nullopt; }
                arena.mObstacles.push_back(shape);
                break;
            }
            case GSProto::enSceneItem_PlayerStart:
                arena.mSpawnPoints.push_back({ToVec(item.pos()), item.rotation()});
                break;
            default:
                break;  // bullet placeholders and unknown kinds carry nothing for the server
        }
    }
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
    return p.x >= mBoundsMin.x - margin && p.x <= mBoundsMax.x + margin && p.z >= mBoundsMin.y - margin &&
           p.z <= mBoundsMax.y + margin;
}

}  // namespace server
