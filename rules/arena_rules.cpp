/*
 * Parses arena text into a scene and judges its items one at a time. The two steps are separate:
 * ParseArenaText checks only syntax and schema, so a scene it accepts can still hold items that
 * CheckArenaItem refuses. Each check returns false with a reason, and leaves the error string
 * untouched when it passes.
 */
#include "rules/arena_rules.h"

#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/text_format.h>

#include <cmath>

namespace rules {

namespace {

bool Finite(const GSProto::PBVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// NaN already fails v > 0; isfinite is there to refuse infinity.
bool Positive(float v) { return v > 0.0f && std::isfinite(v); }

}  // namespace

bool ParseArenaText(const std::string& text, GSProto::GameScene& out, std::string& error) {
    // Errors go to the collector, not to protobuf's own log on stderr.
    struct Collector : google::protobuf::io::ErrorCollector {
        std::string mText;
        void AddError(int line, int column, const std::string& message) override {
            if (mText.empty()) mText = "line " + std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": " + message;
        }
    } collector;
    google::protobuf::TextFormat::Parser parser;
    parser.RecordErrorsTo(&collector);
    out.Clear();
    if (!parser.ParseFromString(text, &out)) {
        error = collector.mText.empty() ? "not a GameScene in text format" : collector.mText;
        // A failed parse can leave the fields read before the error, so they are cleared again.
        out.Clear();
        return false;
    }
    return true;
}

bool CheckPlacement(const GSProto::SceneItem& item, std::string& error) {
    if (!Finite(item.pos()) || !std::isfinite(item.rotation())) {
        error = "position and rotation must be finite";
        return false;
    }
    return true;
}

// The shape type picks which sub-record must be present; others that are set are ignored. Presence
// is tested first because an absent sub-record reads as defaults, which would give a misleading
// size error.
bool CheckShape(const GSProto::SceneItem& item, std::string& error) {
    switch (item.ishapetype()) {
        case GSProto::enShape_Box:
            if (!item.has_boxshape()) { error = "box without boxShape"; return false; }
            if (!Positive(item.boxshape().x()) || !Positive(item.boxshape().y()) || !Positive(item.boxshape().z())) {
                error = "box size must be positive";
                return false;
            }
            return true;
        case GSProto::enShape_Sphere:
            if (!item.has_sphereshape()) { error = "sphere without sphereShape"; return false; }
            if (!Positive(item.sphereshape().radius())) { error = "sphere radius must be positive"; return false; }
            return true;
        case GSProto::enShape_Capsule:
            if (!item.has_capsuleshape()) { error = "capsule without capsuleShape"; return false; }
            if (!Positive(item.capsuleshape().radius()) || !std::isfinite(item.capsuleshape().height())) {
                error = "capsule radius must be positive";
                return false;
            }
            return true;
        default:
            error = "unknown shape type " + std::to_string(item.ishapetype());
            return false;
    }
}

// Placement is checked for every item, before its type. Player starts and bullets pass without a
// shape check, so their shape fields may be missing or unusable.
bool CheckArenaItem(const GSProto::SceneItem& item, std::string& error) {
    if (!CheckPlacement(item, error)) return false;
    switch (item.isceneitemtype()) {
        case GSProto::enSceneItem_Ground:
        case GSProto::enSceneItem_Brick: return CheckShape(item, error);
        case GSProto::enSceneItem_PlayerStart:
        case GSProto::enSceneItem_Bullet: return true;
        default: error = "unknown item type " + std::to_string(item.isceneitemtype()); return false;
    }
}

}  // namespace rules
