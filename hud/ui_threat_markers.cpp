/*
 * Rebuilds the list of threats each LateUpdate, then pairs mark i with arrow i and hides the
 * arrows left over. When the player's tank, the camera or the UI root is missing, the list stays
 * empty and the same second pass hides every arrow.
 */
#include "hud/ui_threat_markers.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/rotation.h"
#include "engine/render/screen.h"
#include "world/tank_actor_manager.h"

namespace hud {

namespace {

void Hide(const engine::Ref<engine::UISprite>& arrow) {
    if (arrow && arrow->GetGameObject().ActiveSelf()) arrow->GetGameObject().SetActive(false);
}

}  // namespace

bool UIThreatMarkers::AimsAt(glm::vec3 from, float gunHeading, glm::vec3 target) {
    // Height is ignored: range and aim are judged on the ground plane alone.
    const glm::vec2 d{target.x - from.x, target.z - from.z};
    const float distance = glm::length(d);
    // The negated test also rejects a NaN distance, and the lower bound keeps the division below
    // away from zero.
    if (!(distance <= kRange) || distance < 1e-4f) return false;
    // Heading a points along (cos a, -sin a) in x and z.
    const glm::vec2 gun{std::cos(gunHeading), -std::sin(gunHeading)};
    // Both vectors have length 1, so the dot product is the cosine of the angle between them, and
    // a larger value means a closer aim. With heading 0, a target offset of (10, 2) gives 0.98 and
    // passes the limit of about 0.966; (10, 3) gives 0.958 and fails.
    return glm::dot(gun, d / distance) >= std::cos(kAimCone);
}

void UIThreatMarkers::LateUpdate() {
    mMarks.clear();
    engine::Ref<world::ITankActor> self = world::TankActorManager::GetLocalPlayer();
    engine::Ref<engine::Camera> view = world::BattleViewCamera();
    const bool alive = self && self->GetGameObject().ActiveInHierarchy();
    if (alive && view && mRoot) {
        const glm::vec3 me = self->GetTransform().Position();
        const float w = static_cast<float>(engine::Screen::Width());
        const float h = static_cast<float>(engine::Screen::Height());
        const glm::vec2 centre{w * 0.5f, h * 0.5f};
        // Half the UI area less the margin: a 1280 by 720 root gives 606 by 326.
        const glm::vec2 half = mRoot->VirtualSize() * 0.5f - glm::vec2(kEdgeMargin);
        world::TankActorManager::GetAllTank(mTanks);
        for (const engine::Ref<world::ITankActor>& tank : mTanks) {
            // Arrows go to the first threats in list order, not to the nearest ones.
            if (mMarks.size() >= mArrows.size()) break;
            if (!tank || tank->IsLocalPlayer() || !tank->GetGameObject().ActiveInHierarchy()) continue;
            const glm::vec3 at = tank->GetTransform().Position();
            if (!AimsAt(at, tank->GunAngle(), me)) continue;
            const glm::vec3 s = view->WorldToScreenPoint(at);
            if (s.z > 0.0f && s.x >= 0.0f && s.x <= w && s.y >= 0.0f && s.y <= h) continue;  // in sight
            // Toward the tank on the screen; behind the camera the
            // projection mirrors, so the world offset says which way.
            glm::vec2 dir = s.z > 0.0f ? glm::vec2(s.x, s.y) - centre : glm::vec2(at.x - me.x, at.z - me.z);
            const float len = glm::length(dir);
            // Skips a tank with no usable direction, and a root too small to leave room inside the
            // margins.
            if (!(len > 1e-4f) || !(half.x > 0.0f) || !(half.y > 0.0f)) continue;
            dir /= len;
            // Out from the middle to the inset edge of the screen.
            const float k = std::min(dir.x != 0.0f ? half.x / std::fabs(dir.x) : 1e9f,
                                     dir.y != 0.0f ? half.y / std::fabs(dir.y) : 1e9f);
            // The nearer edge decides k. With half (606, 326) and dir (0.8, 0.6) the candidates
            // are 757.5 and 543.3, so the mark lands on the top edge at about (434.7, 326). The
            // 1e9 stands for an edge that a line parallel to it never meets.
            mMarks.push_back({tank->GetHandle(), dir * k});
        }
        // Lets go of the tank references between frames while the vector keeps its storage.
        mTanks.clear();
    }
    for (std::size_t i = 0; i < mArrows.size(); ++i) {
        const engine::Ref<engine::UISprite>& arrow = mArrows[i];
        if (!arrow) continue;
        if (i >= mMarks.size()) {
            Hide(arrow);
            continue;
        }
        const Mark& m = mMarks[i];
        arrow->GetTransform().SetLocalPosition({m.pos.x, m.pos.y, 0.0f});
        // A mark straight to the right gives 0 degrees, so the sprite has to point right when
        // unrotated.
        arrow->GetTransform().SetRotation(
            engine::AngleAxis(std::atan2(m.pos.y, m.pos.x) * engine::kRad2Deg, {0.0f, 0.0f, 1.0f}));
        // Activated only after it has been placed, so it does not appear at its previous spot.
        if (!arrow->GetGameObject().ActiveSelf()) arrow->GetGameObject().SetActive(true);
    }
}

void UIThreatMarkers::OnDisable() {
    mMarks.clear();
    for (const engine::Ref<engine::UISprite>& arrow : mArrows) Hide(arrow);
}

void UIThreatMarkers::OnDestroy() {
    mArrows.clear();
    mRoot.Reset();
    mTanks.clear();
    mMarks.clear();
}

}  // namespace hud
