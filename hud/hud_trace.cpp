/*
 * Takes a snapshot of what the HUD and the feedback form show, as JSON built by reading the live
 * UI objects. TraceHud gathers the panels hanging off UIBattle, plus the frame counter and the
 * radar, which it finds by type; TraceFeedback does the same for the form. Small helpers turn
 * labels, rows and colours into values. A missing or hidden single item mostly becomes null and a
 * missing list an empty array, so the keys of the HUD object stay the same from one snapshot to
 * the next.
 */
#include "hud/hud_trace.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/rotation.h"
#include "hud/ui_battle.h"
#include "hud/ui_evaluate.h"
#include "hud/ui_fps_counter.h"
#include "hud/ui_radar.h"

namespace hud {
namespace {

using Json = nlohmann::ordered_json;

// Null stands for a missing label; a label that is there but blank gives an empty string.
Json Text(const engine::Ref<engine::UILabel>& label) { return label ? Json(label->Text()) : Json(); }

// `emptyIsNull`: a label that has shown nothing yet counts as absent.
Json TextAndColor(const engine::Ref<engine::UILabel>& label, bool emptyIsNull) {
    if (!label || (emptyIsNull && label->Text().empty())) return nullptr;
    return Json{{"text", label->Text()}, {"color", ColorName(label->GetColor())}};
}

// The row's own visibility is not tested, so a hidden row is written with whatever its labels
// still hold.
Json Row(const engine::Ref<UIRankItem>& row) {
    if (!row) return nullptr;
    Json sprite;
    // A switched-off icon keeps its sprite name, so the name is taken only while the icon is
    // active.
    if (row->mClolorIndex && row->mClolorIndex->GetGameObject().ActiveSelf()) sprite = row->mClolorIndex->SpriteName();
    return Json{{"rank", Text(row->mRank)}, {"name", Text(row->mRankAndName)}, {"kd", Text(row->mKillAndDeath)},
                {"sprite", sprite}};
}

bool Shown(const engine::Component& c) { return c.GetGameObject().ActiveInHierarchy(); }

// Thousandths are plenty for UI units and degrees, and keep lines short.
double Milli(float v) { return std::round(static_cast<double>(v) * 1000.0) / 1000.0; }

Json Radar(const UIRadar& radar) {
    Json self;
    if (radar.mSelf) {
        // The heading is where the marker's x axis points after its rotation: a quarter turn takes
        // (1, 0, 0) to (0, 1, 0), and atan2(1, 0) gives 90. Results lie between -180 and 180.
        const glm::vec3 x = engine::Rotate(radar.mSelf->GetTransform().Rotation(), {1.0f, 0.0f, 0.0f});
        self = Milli(std::atan2(x.y, x.x) * engine::kRad2Deg);
    }
    Json slots = Json::array();
    for (const engine::Ref<UIRadarTank>& slot : radar.mRadarTankArray) {
        // Inactive slots are left out, so an index in "slots" is not an index in mRadarTankArray;
        // use the handle to match entries.
        if (!slot || !slot->GetGameObject().ActiveSelf()) continue;
        const glm::vec3 p = slot->GetTransform().LocalPosition();
        const bool outside = slot->mRadarTankIconOutSide && slot->mRadarTankIconOutSide->GetGameObject().ActiveSelf();
        slots.push_back(Json{{"handle", slot->mHandleID},
                             {"pos", Json::array({Milli(p.x), Milli(p.y)})},
                             {"icon", outside ? "outside" : "inside"}});
    }
    return Json{{"mini_radius", radar.mMiniRadius},
                {"radar_radius", radar.mRadarRadius},
                {"self_rotation", self},
                {"slots", slots}};
}

}  // namespace

// Colours that equal none of the named ones are written as red, green, blue and alpha in hex: (1,
// 0.5, 0, 1) gives #ff8000ff, as 127.5 rounds up to 128.
std::string ColorName(const engine::Color& c) {
    if (c == engine::Color::Green()) return "green";
    if (c == engine::Color::Yellow()) return "yellow";
    if (c == engine::Color::Red()) return "red";
    if (c == engine::Color::White()) return "white";
    if (c == engine::Color::Grey()) return "grey";
    // Without the clamp a component above 1 could need three hex digits and shift the ones after
    // it.
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return fmt::format("#{:02x}{:02x}{:02x}{:02x}", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

Json TraceFeedback() {
    // Inactive objects are included so that a closed form is still reported, with "open" telling
    // the state; null means there is no form.
    const engine::Ref<UIEvaluate> form = engine::Object::FindObjectOfType<UIEvaluate>(engine::FindInactive::Include);
    if (!form) return nullptr;
    return Json{{"open", form->IsOpen()},
                {"filled", form->FilledStars()},
                {"ok", form->IsSubmitShown()},
                {"thanks", form->ShowsThanks()},
                {"message", form->Outcome()}};
}

Json TraceHud() {
    engine::Ref<UIBattle> hud = UIBattle::GetInstanceWithoutCreate();
    if (!hud) return nullptr;

    Json out = Json::object();
    out["clock"] = hud->mTime ? Text(hud->mTime->mTime) : Json();

    Json relive;
    if (hud->mReLive && hud->mReLive->IsShown()) relive = Text(hud->mReLive->mReLiveLabel);
    out["relive"] = relive;

    Json result;
    // A result is written only while its panel is shown and has been given one, so an old result
    // does not linger after the panel closes.
    if (hud->mResult && hud->mResult->IsShown() && hud->mResult->LastShown()) {
        const UIResult::Shown& r = *hud->mResult->LastShown();
        result = Json{{"kills", r.kills}, {"deaths", r.deaths}, {"diff", r.diff}, {"rank", r.rank},
                      {"place", r.rank},  {"of", r.of},         {"winner", r.winner}};
    }
    out["result"] = result;

    out["relogin"] = hud->mReLogin && hud->mReLogin->ActiveInHierarchy();

    Json ammo;
    if (hud->mBullet && Shown(*hud->mBullet)) {
        const PipCounts counts = hud->mBullet->Counts();
        ammo = Json{{"shown", counts.shown}, {"masked", counts.masked}};
    }
    out["ammo_row"] = ammo;

    Json rows = Json::array();
    Json self;
    if (hud->mRank) {
        // A missing row adds a null, which keeps each position equal to its index in
        // mRankItemArray.
        for (const auto& row : hud->mRank->mRankItemArray) rows.push_back(Row(row));
        self = Row(hud->mRank->mMyRankItem);
    }
    out["rank_rows"] = rows;
    out["self_row"] = self;

    // Ping is null until its label has text, while the frame counter below reports an empty text
    // together with its colour.
    out["ping"] = hud->mPingText ? TextAndColor(hud->mPingText->mPingText, true) : Json();

    engine::Ref<UIFPSCounter> fps = engine::Object::FindObjectOfType<UIFPSCounter>();
    out["fps"] = fps ? TextAndColor(fps->label, false) : Json();

    engine::Ref<UIRadar> radar = engine::Object::FindObjectOfType<UIRadar>();
    out["radar"] = radar ? Radar(*radar) : Json();
    out["kill_feed"] = hud->mKillFeed ? Json(hud->mKillFeed->Shown()) : Json::array();

    Json hp;
    if (hud->mHp && Shown(*hud->mHp)) hp = Json{{"hp", hud->mHp->Hp()}, {"max", hud->mHp->MaxHp()}};
    out["hp"] = hp;
    Json edges = Json::array();
    if (hud->mHitIndicator) {
        // Edges are listed in index order, not in the order of the hits. kEdgeNames must follow
        // the order of the Edge values.
        for (int e = 0; e < UIHitIndicator::kEdges; ++e) {
            if (hud->mHitIndicator->Shown(static_cast<UIHitIndicator::Edge>(e))) edges.push_back(UIHitIndicator::kEdgeNames[e]);
        }
    }
    out["hit_edges"] = edges;
    Json threats = Json::array();
    if (hud->mThreats) {
        for (const UIThreatMarkers::Mark& m : hud->mThreats->Marks()) {
            threats.push_back(Json{{"handle", m.handle}, {"pos", Json::array({Milli(m.pos.x), Milli(m.pos.y)})}});
        }
    }
    out["offscreen_threats"] = threats;
    out["menu"] = hud->mMenu && hud->mMenu->IsOpen();
    return out;
}

}  // namespace hud
