#pragma once

// Frame rate and physics step rate on a label, refreshed every
// updateInterval seconds and coloured by the frame rate. The frame rate is
// the mean of the per-frame rates (time scale / frame time), not frames
// over elapsed time.

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/render/color.h"
#include "engine/ui/ui_label.h"

namespace hud {

class UIFPSCounter : public engine::Behaviour {
public:
    float updateInterval = 0.5f;
    float accum = 0.0f;
    int frames = 0;
    float timeleft = 0.0f;
    engine::Ref<engine::UILabel> label;
    int fixedUpdateTime = 0;

    // Red below 10, yellow below 30, green from 30.
    static engine::Color ColorFor(float fps);

protected:
    void Start() override;
    void Update() override;
    void FixedUpdate() override { ++fixedUpdateTime; }
    void OnDestroy() override { label.Reset(); }
};

}  // namespace hud
