#pragma once

// What a tank shows of its own state, beyond its hull and turret: the flash
// when a shell hits it, the camera shake when that tank is the player's,
// the shield while spawn protection lasts, and the aim line while the
// player aims. The tank actor decides when; this shows it.
//
// Every piece is a child object of the tank made with the template and
// shown or hidden here, so a hit or an aim costs no object of its own.
// Times are game times: the same frames show the same state.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"

namespace battle {

class TankEffects : public engine::Behaviour {
public:
    static constexpr double kHitFlashSeconds = 0.18;
    static constexpr double kShakeSeconds = 0.35;
    static constexpr float kShakeAmplitude = 0.4f;  // world units, at the start
    // The aim line ends at the first obstacle, or this far from the tank.
    static constexpr float kAimReach = 12.0f;

    // Scene data (any may be empty).
    engine::Ref<engine::GameObject> mHitFlash;
    engine::Ref<engine::GameObject> mShield;
    // Turned to the aim's heading; its child mAimLine is one unit long along
    // local +X and is stretched to the reach, mAimEnd moved to its end.
    engine::Ref<engine::Transform> mAimRoot;
    engine::Ref<engine::Transform> mAimLine;
    engine::Ref<engine::Transform> mAimEnd;

    void Flash();
    bool Flashing() const;
    // Shakes `camera` (a child of the tank) about where it sits now.
    void Shake(const engine::Ref<engine::Transform>& camera);
    bool Shaking() const;
    // Shown until `gameTime`; a time already past hides it at once.
    void SetShieldUntil(double gameTime);
    bool Shielded() const;
    void ShowAim(float heading);
    void HideAim();
    bool Aiming() const { return mAiming; }
    // How far the aim line reaches now (world units); 0 while not aiming.
    float AimReach() const { return mAiming ? mReach : 0.0f; }

protected:
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void EndShake();
    void UpdateAim();

    double mFlashUntil = 0.0;
    double mShakeUntil = 0.0;
    double mShieldUntil = 0.0;
    engine::Ref<engine::Transform> mShakeCamera;
    glm::vec3 mCameraRest{0.0f};
    bool mAiming = false;
    float mHeading = 0.0f;
    float mReach = 0.0f;
    std::vector<engine::Ref<engine::Collider>> mOverlaps;
};

}  // namespace battle
