/*
 * Redraws the radar each frame in two steps whose order matters: UpdateTank turns the registry's
 * tanks into records relative to the local tank, then UpdateRadar gives record i to slot i and
 * null to the slots left over. The records are shared through mGameRadarTankDataList; a slot reads
 * its record during the call and keeps only the handle, so the list can be rebuilt next frame.
 */
#include "hud/ui_radar.h"

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/math/rotation.h"
#include "world/tank_actor_manager.h"

namespace hud {

namespace {

void Show(const engine::Ref<engine::UISprite>& sprite, bool show) {
    if (sprite) sprite->GetGameObject().SetActive(show);
}

}  // namespace

void UIRadarTank::SetDisplay(const UIRadarTankData* data) {
    // NOTE: !(r > 0) also catches NaN; a range of 0 would place the icon at NaN.
    if (!data || !(data->mRadarRadius > 0.0f)) {
        GetGameObject().SetActive(false);
        return;
    }
    GetGameObject().SetActive(true);
    mHandleID = data->mHandleID;
    // Clamping the distance puts a farther tank on the rim. With a range of 100 and a mini radius
    // of 50, a tank 40 units away along world x lands at x = 50 * 40 / 100 = 20, and one 300 away
    // at x = 50.
    const float d = data->mDistance > data->mRadarRadius ? data->mRadarRadius : data->mDistance;
    const glm::vec3& dir = data->mNormalizeV;
    GetTransform().SetLocalPosition({data->mMiniRadius * (d * dir.x / data->mRadarRadius),
                                     data->mMiniRadius * (d * dir.z / data->mRadarRadius), 0.0f});
    Show(mRadarTankIconInSide, !data->mIsOutRadar);
    Show(mRadarTankIconOutSide, data->mIsOutRadar);
}

void UIRadarTank::OnDestroy() {
    mRadarTankIconInSide.Reset();
    mRadarTankIconOutSide.Reset();
}

void UIRadar::UpdateTank() {
    world::TankActorManager::GetAllTank(mTanks);

    // The local tank is found in a pass of its own because the offsets below need the centre,
    // wherever that tank stands in the list. If none is found, the centre stays at the world
    // origin and the own marker keeps its rotation.
    glm::vec3 centre{0.0f};
    for (const engine::Ref<world::ITankActor>& tank : mTanks) {
        if (!tank || !tank->IsLocalPlayer() || !tank->GetSceneObject()) continue;
        centre = tank->GetTransform().Position();
        if (mSelf) {
            // The hull angle is converted from radians to degrees and negated, so an angle of pi /
            // 2 turns the marker by -90 degrees about z.
            mSelf->GetTransform().SetRotation(
                engine::AngleAxis(-tank->HullAngle() * 180.0f / engine::kPi, {0.0f, 0.0f, 1.0f}));
        }
        break;
    }

    mGameRadarTankDataList.clear();
    for (const engine::Ref<world::ITankActor>& tank : mTanks) {
        if (!tank || tank->IsLocalPlayer()) continue;
        const engine::Ref<engine::GameObject> go = tank->GetSceneObject();
        if (!go || !go->ActiveSelf()) continue;
        const glm::vec3 offset = tank->GetTransform().Position() - centre;
        const float distance = glm::length(offset);
        UIRadarTankData& data = mGameRadarTankDataList.emplace_back();
        data.mHandleID = tank->GetHandle();
        data.mDistance = distance;
        // A tank exactly at the centre has no direction; the zero vector puts its icon in the
        // middle instead of dividing by 0.
        data.mNormalizeV = distance > 0.0f ? offset / distance : glm::vec3(0.0f);
        data.mMiniRadius = mMiniRadius;
        data.mRadarRadius = mRadarRadius;
        data.mIsOutRadar = distance > mRadarRadius;
    }
    // The registry's references are not held between frames.
    mTanks.clear();
}

void UIRadar::UpdateRadar() {
    // This runs every frame, so the flag limits the error to one line for the component's life.
    // The slots still get their records, and SetDisplay hides them for such a range.
    if (!(mRadarRadius > 0.0f) && !mLoggedBadRadius) {
        mLoggedBadRadius = true;
        engine::Log::Error(kTag, "Invalid Radar Radius|{}", mRadarRadius);
    }
    for (size_t i = 0; i < mRadarTankArray.size(); ++i) {
        const engine::Ref<UIRadarTank>& slot = mRadarTankArray[i];
        if (!slot) continue;
        slot->SetDisplay(i < mGameRadarTankDataList.size() ? &mGameRadarTankDataList[i] : nullptr);
    }
}

void UIRadar::LateUpdate() {
    UpdateTank();
    UpdateRadar();
}

void UIRadar::OnDestroy() {
    mRadarTankArray.clear();
    mSelf.Reset();
    mTanks.clear();
}

}  // namespace hud
