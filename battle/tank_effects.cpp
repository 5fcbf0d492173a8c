#include "battle/tank_effects.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/math/rotation.h"
#include "engine/physics/physics.h"
#include "rules/game_rules.h"
#include "world/arena_markers.h"
#include "world/i_bullet.h"

namespace battle {

namespace {

constexpr float kAimStep = 0.25f;

void Show(const engine::Ref<engine::GameObject>& go, bool shown) {
    if (go && go->ActiveSelf() != shown) go->SetActive(shown);
}

}  // namespace

void TankEffects::Flash() {
    mFlashUntil = engine::Time::GameTime() + kHitFlashSeconds;
    Show(mHitFlash, true);
}

bool TankEffects::Flashing() const { return engine::Time::GameTime() < mFlashUntil; }

void TankEffects::Shake(const engine::Ref<engine::Transform>& camera) {
    if (!camera) return;
    // A shake over a shake goes on from the rest, not from the shaken place.
    if (mShakeCamera != camera) {
        EndShake();
        mShakeCamera = camera;
        mCameraRest = camera->LocalPosition();
    }
    mShakeUntil = engine::Time::GameTime() + kShakeSeconds;
}

bool TankEffects::Shaking() const { return mShakeCamera && engine::Time::GameTime() < mShakeUntil; }

void TankEffects::EndShake() {
    if (mShakeCamera) mShakeCamera->SetLocalPosition(mCameraRest);
    mShakeCamera.Reset();
    mShakeUntil = 0.0;
}

void TankEffects::SetShieldUntil(double gameTime) {
    mShieldUntil = gameTime;
    Show(mShield, Shielded());
}

bool TankEffects::Shielded() const { return engine::Time::GameTime() < mShieldUntil; }

void TankEffects::ShowAim(float heading) {
    mAiming = true;
    mHeading = heading;
    if (mAimRoot) {
        Show(engine::Ref<engine::GameObject>(&mAimRoot->GetGameObject()), true);
        UpdateAim();
    }
}

void TankEffects::HideAim() {
    mAiming = false;
    if (mAimRoot) Show(engine::Ref<engine::GameObject>(&mAimRoot->GetGameObject()), false);
}

void TankEffects::UpdateAim() {
    // Where the shell would stop: the first thing in its way that is not the
    // ground, a shell or this tank, probed at the shells' height.
    const glm::vec3 dir = engine::Rotate(engine::HeadingRotation(mHeading), glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::vec3 from = GetTransform().Position() + glm::vec3(0.0f, rules::kBulletHeight, 0.0f);
    mReach = kAimReach;
    for (float d = rules::kMuzzleDistance; d < kAimReach; d += kAimStep) {
        engine::Physics::OverlapSphereNonAlloc(from + dir * d, rules::kBulletRadius, mOverlaps);
        bool blocked = false;
        for (const engine::Ref<engine::Collider>& c : mOverlaps) {
            if (!c) continue;
            const engine::GameObject& go = c->GetGameObject();
            if (&go == &GetGameObject() || go.GetComponent<world::SceneGround>() || go.GetComponent<world::IBullet>()) {
                continue;
            }
            blocked = true;
            break;
        }
        if (blocked) {
            mReach = d;
            break;
        }
    }
    mOverlaps.clear();
    mAimRoot->SetRotation(engine::HeadingRotation(mHeading));
    if (mAimLine) mAimLine->SetLocalScale({mReach, 1.0f, 1.0f});
    if (mAimEnd) mAimEnd->SetLocalPosition({mReach, 0.0f, 0.0f});
}

void TankEffects::Update() {
    const double now = engine::Time::GameTime();
    if (mHitFlash && mHitFlash->ActiveSelf() && now >= mFlashUntil) mHitFlash->SetActive(false);
    if (mShield && mShield->ActiveSelf() && now >= mShieldUntil) mShield->SetActive(false);
    if (mShakeCamera) {
        if (now >= mShakeUntil) {
            EndShake();
        } else {
            // Two incommensurate wobbles that die away: no randomness, so a
            // replayed run shakes the same.
            const float left = static_cast<float>((mShakeUntil - now) / kShakeSeconds);
            const float a = kShakeAmplitude * left;
            const float t = static_cast<float>(now);
            mShakeCamera->SetLocalPosition(mCameraRest + glm::vec3(a * std::sin(t * 61.0f), 0.0f, a * std::cos(t * 47.0f)));
        }
    }
    if (mAiming && mAimRoot) UpdateAim();
}

void TankEffects::OnDisable() {
    // A destroyed tank shows none of it; its shield and flash times are
    // its own again when it comes back.
    EndShake();
    HideAim();
    Show(mHitFlash, false);
    Show(mShield, false);
    mFlashUntil = 0.0;
}

void TankEffects::OnDestroy() {
    mHitFlash.Reset();
    mShield.Reset();
    mAimRoot.Reset();
    mAimLine.Reset();
    mAimEnd.Reset();
    mShakeCamera.Reset();
    mOverlaps.clear();
}

}  // namespace battle
