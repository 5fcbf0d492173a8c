#pragma once

// Base of the UI's tweens: a value that runs from one end to the other over
// Duration() seconds of game time, sampled every frame while the tween is
// enabled. Enabling a tween plays it; a played-out Once tween disables
// itself and raises onFinished once. PlayForward/PlayReverse set the
// direction and enable; ResetToBeginning puts the value back at the start
// of the current direction.

#include "engine/core/behaviour.h"
#include "engine/core/event.h"

namespace engine {

class UITweener : public Behaviour {
public:
    enum class Style { Once, Loop, PingPong };

    ~UITweener() override;

    float Duration() const { return mDuration; }
    // 0 or less jumps to the end at the first update.
    void SetDuration(float seconds) { mDuration = seconds; }
    // Seconds to wait after each PlayForward/PlayReverse/enable.
    float Delay() const { return mDelay; }
    void SetDelay(float seconds) { mDelay = seconds; }
    Style GetStyle() const { return mStyle; }
    void SetStyle(Style style) { mStyle = style; }

    // 0 at the start ("from"), 1 at the end ("to").
    float Factor() const { return mFactor; }
    bool IsForward() const { return mForward; }

    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    void Play(bool forward);
    void ResetToBeginning();
    // Sets the value at `factor` (clamped to 0..1) without playing.
    void Sample(float factor);

    // Raised each time a Once tween reaches its end.
    Event<> onFinished;

protected:
    UITweener() = default;

    // Applies the value at `factor` (0..1) to the target.
    virtual void OnUpdate(float factor) = 0;

    void OnEnable() override;
    void Update() override;

private:
    float mDuration = 1.0f;
    float mDelay = 0.0f;
    Style mStyle = Style::Once;
    float mFactor = 0.0f;
    bool mForward = true;
    float mDelayLeft = 0.0f;
};

}  // namespace engine
