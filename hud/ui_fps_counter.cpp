#include "hud/ui_fps_counter.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/time.h"

namespace hud {
namespace {

// Fixed point with no decimals, halves rounded away from zero.
std::string FormatF0(float value) {
    if (!std::isfinite(value)) return "0";
    return fmt::format("{:.0f}", std::round(static_cast<double>(value)));
}

}  // namespace

engine::Color UIFPSCounter::ColorFor(float fps) {
    if (fps < 10.0f) return engine::Color::Red();
    if (fps < 30.0f) return engine::Color::Yellow();
    return engine::Color::Green();
}

void UIFPSCounter::Start() {
    label = GetComponent<engine::UILabel>();
    timeleft = updateInterval;
}

void UIFPSCounter::Update() {
    const float dt = engine::Time::DeltaTime();
    // A paused frame (time scale 0) has no rate; counting it would divide by 0.
    if (dt <= 0.0f) return;
    timeleft -= dt;
    accum += engine::Time::TimeScale() / dt;
    ++frames;
    if (timeleft > 0.0f) return;

    const float fps = accum / static_cast<float>(frames);
    const float steps = updateInterval > 0.0f ? static_cast<float>(fixedUpdateTime) / updateInterval : 0.0f;
    fixedUpdateTime = 0;
    if (label) {
        label->SetText(FormatF0(fps) + "/" + FormatF0(steps));
        label->SetColor(ColorFor(fps));
    }
    accum = 0.0f;
    frames = 0;
    timeleft = updateInterval;
}

}  // namespace hud
