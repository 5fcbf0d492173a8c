#pragma once

// A light flash that fades out once when its object starts, then hides.

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/tween_alpha.h"

namespace hud {

class UIBulletLight : public engine::Behaviour {
public:
    engine::Ref<engine::TweenAlpha> mBombLight;
    float nLightTime = 0.3f;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void OnLightFinished();

    engine::Ref<engine::TweenAlpha> mPlaying;  // the tween our finish handler is on
};

}  // namespace hud
