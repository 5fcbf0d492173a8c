/*
 * Derives whether an effect is playing from the game time at which Play was last called, so
 * nothing has to be updated per frame.
 */
#include "engine/fx/particle_system.h"

#include "engine/core/time.h"

namespace engine {

ParticleSystem::~ParticleSystem() = default;

// Calling this while already playing restarts the duration from now.
void ParticleSystem::Play() {
    mPlaying = true;
    mStartedAt = Time::GameTime();
    ++mPlayCount;
}

void ParticleSystem::Stop() { mPlaying = false; }

// The end is exclusive, so a duration of 0 never reads as playing. mPlaying stays true after the
// time runs out.
bool ParticleSystem::IsPlaying() const {
    return mPlaying && Time::GameTime() - mStartedAt < static_cast<double>(mDuration);
}

}  // namespace engine
