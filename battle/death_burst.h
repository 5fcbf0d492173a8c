#pragma once

// The burst a destroyed tank leaves: a flash that swells and fades, pieces
// thrown up and out that fall and shrink, and the charred wreck that stays
// on the spot until the effect ends, fading in its last half second.
//
// It sits on the death effect's template, over child objects the template
// makes (the flash, the pieces, the wreck), and animates them from the
// moment its object is shown, in game time. Each piece flies its own way,
// set by its index, so every burst looks the same.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/render/color.h"
#include "engine/render/renderer.h"

namespace battle {

class DeathBurst : public engine::Behaviour {
public:
    static constexpr float kFlashSeconds = 0.35f;
    static constexpr float kDebrisSeconds = 0.9f;
    static constexpr float kWreckFade = 0.5f;

    // Scene data.
    engine::Ref<engine::Renderer> mFlash;
    std::vector<engine::Ref<engine::Renderer>> mDebris;
    engine::Ref<engine::Renderer> mWreck;
    // The whole effect's length: the wreck goes at its end.
    float mSeconds = 4.0f;

    float Elapsed() const;

protected:
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void CaptureColours();
    void Pose(float t);

    double mStartedAt = 0.0;
    std::vector<engine::Color> mColours;  // of flash, pieces and wreck as made
};

}  // namespace battle
