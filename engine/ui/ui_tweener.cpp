/*
 * Moves a factor between 0 and 1 each frame and passes it to the subclass through OnUpdate. Play
 * and enabling restart the delay but keep the factor, so a tween reversed midway runs back from
 * where it stood.
 */
#include "engine/ui/ui_tweener.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"

namespace engine {

UITweener::~UITweener() = default;

void UITweener::Play(bool forward) {
    mForward = forward;
    mDelayLeft = mDelay;
    SetEnabled(true);
}

void UITweener::ResetToBeginning() {
    mDelayLeft = mDelay;
    Sample(mForward ? 0.0f : 1.0f);
}

void UITweener::Sample(float factor) {
    mFactor = std::clamp(factor, 0.0f, 1.0f);
    OnUpdate(mFactor);
}

void UITweener::OnEnable() { mDelayLeft = mDelay; }

void UITweener::Update() {
    float dt = Time::DeltaTime();
    if (mDelayLeft > 0.0f) {
        mDelayLeft -= dt;
        if (mDelayLeft > 0.0f) return;
        // With 0.1 s of delay left and a 0.25 s frame, 0.15 s goes to the tween.
        dt = -mDelayLeft;  // the part of the frame after the delay
        mDelayLeft = 0.0f;
    }
    const float step = mDuration > 0.0f ? dt / mDuration : 2.0f;
    float f = mFactor;
    switch (mStyle) {
        case Style::Once:
            f += mForward ? step : -step;
            if (mForward ? f >= 1.0f : f <= 0.0f) {
                Sample(mForward ? 1.0f : 0.0f);
                // Disabled before the event, so a handler that calls Play leaves the tween
                // running.
                SetEnabled(false);
                onFinished.Raise();
                return;
            }
            break;
        case Style::Loop:
            f += mForward ? step : -step;
            // Wraps in both directions: 1.2 becomes 0.2 and -0.25 becomes 0.75.
            f -= std::floor(f);
            break;
        case Style::PingPong: {
            // One period runs the phase 0 -> 1 forward, then 1 -> 2 back.
            float phase = mForward ? f : 2.0f - f;
            // Forward at 0.9 with step 0.3 gives phase 1.2, so it turns back at factor 0.8.
            phase = std::fmod(phase + step, 2.0f);
            mForward = phase <= 1.0f;
            f = mForward ? phase : 2.0f - phase;
            break;
        }
    }
    Sample(f);
}

}  // namespace engine
