/*
 * Draws the burst as a function of the time since the object was enabled: OnEnable stamps the
 * start and poses time zero at once, and Update poses the elapsed time. No motion is carried from
 * frame to frame, so a long frame skips ahead without drifting and a second enable replays the
 * burst.
 */
#include "battle/death_burst.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/math/rotation.h"

namespace battle {

namespace {

constexpr float kGravity = 14.0f;
constexpr float kFlashGrowth = 1.4f;

engine::Color Faded(engine::Color c, float alpha) {
    c.a *= std::clamp(alpha, 0.0f, 1.0f);
    return c;
}

}  // namespace

float DeathBurst::Elapsed() const { return static_cast<float>(engine::Time::GameTime() - mStartedAt); }

void DeathBurst::OnEnable() {
    mStartedAt = engine::Time::GameTime();
    Pose(0.0f);
}

void DeathBurst::CaptureColours() {
    // The colours as the template made them, taken once the pieces are set.
    mColours.clear();
    // An empty entry stands in for a missing renderer, so piece i keeps its colour at index i + 1
    // and the wreck's stays last.
    mColours.push_back(mFlash ? mFlash->GetColor() : engine::Color{});
    for (const auto& d : mDebris) mColours.push_back(d ? d->GetColor() : engine::Color{});
    mColours.push_back(mWreck ? mWreck->GetColor() : engine::Color{});
}

void DeathBurst::Update() { Pose(Elapsed()); }

void DeathBurst::Pose(float t) {
    // The first pose captures before it tints anything; later fades then start from the made
    // colours, not from faded ones.
    if (mColours.size() != mDebris.size() + 2) CaptureColours();
    if (mFlash) {
        const float k = std::clamp(t / kFlashSeconds, 0.0f, 1.0f);
        mFlash->GetTransform().SetLocalScale(glm::vec3(1.0f + kFlashGrowth * k));
        mFlash->SetColor(Faded(mColours.front(), 1.0f - k));
        mFlash->SetEnabled(k < 1.0f);
    }
    const auto n = static_cast<float>(std::max<std::size_t>(mDebris.size(), 1));
    for (std::size_t i = 0; i < mDebris.size(); ++i) {
        const engine::Ref<engine::Renderer>& d = mDebris[i];
        if (!d) continue;
        const float k = std::clamp(t / kDebrisSeconds, 0.0f, 1.0f);
        // Evenly round the tank, alternately steep and flat.
        const float a = 2.0f * engine::kPi * static_cast<float>(i) / n;
        const float out = (i % 2 == 0) ? 5.5f : 3.5f;
        const float up = (i % 2 == 0) ? 4.0f : 6.5f;
        const float tt = std::min(t, kDebrisSeconds);
        // At 0.9 s a steep-index piece (up 4.0) would be at 0.6 + 3.6 - 5.67 = -1.47, so the floor
        // holds it at 0.05; the other kind is still at 0.78.
        const float y = std::max(0.05f, 0.6f + up * tt - 0.5f * kGravity * tt * tt);
        d->GetTransform().SetLocalPosition({std::cos(a) * out * tt, y, std::sin(a) * out * tt});
        d->GetTransform().SetLocalScale(glm::vec3(1.0f - 0.7f * k));
        d->SetColor(Faded(mColours[i + 1], 1.0f - k * k));
        d->SetEnabled(k < 1.0f);
    }
    if (mWreck) {
        const float left = mSeconds - t;
        mWreck->SetColor(Faded(mColours.back(), left / kWreckFade));
        mWreck->SetEnabled(left > 0.0f);
    }
}

void DeathBurst::OnDestroy() {
    mFlash.Reset();
    mDebris.clear();
    mWreck.Reset();
}

}  // namespace battle
