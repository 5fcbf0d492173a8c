#pragma once

// A particle effect: plays for its duration of game time once started.
// Nothing is simulated; its state is what gameplay code and tests read.

#include "engine/core/component.h"

namespace engine {

class ParticleSystem : public Component {
public:
    ParticleSystem() = default;
    ~ParticleSystem() override;

    // Seconds one play lasts.
    float Duration() const { return mDuration; }
    void SetDuration(float seconds) { mDuration = seconds < 0.0f ? 0.0f : seconds; }

    void Play();
    void Stop();
    // Started, not stopped, and its duration of game time has not passed.
    bool IsPlaying() const;
    // Times Play was called.
    int PlayCount() const { return mPlayCount; }

private:
    float mDuration = 1.0f;
    bool mPlaying = false;
    double mStartedAt = 0.0;
    int mPlayCount = 0;
};

}  // namespace engine
