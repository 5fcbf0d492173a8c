#pragma once

// Non-positional sound playback. Every play is appended to a log of played
// clips (clip name, volume, game time), which tests read; the log keeps the
// most recent kMaxLogged entries and a running total.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/fx/audio_clip.h"

namespace engine {

struct PlayedClip {
    std::string mName;
    float mVolume = 1.0f;
    double mGameTime = 0.0;
};

class AudioSource : public Component {
public:
    static constexpr std::size_t kMaxLogged = 256;

    AudioSource() = default;
    ~AudioSource() override;

    AudioClipPtr Clip() const { return mClip; }
    void SetClip(AudioClipPtr clip) { mClip = std::move(clip); }

    // Plays its own clip once; nothing without a clip.
    void Play();
    void PlayOneShot(const AudioClipPtr& clip, float volume = 1.0f);

    // Plays a clip once, not tied to any object or position. A null clip
    // plays nothing.
    static void PlayNonPositional(const AudioClipPtr& clip, float volume = 1.0f);

    static std::vector<PlayedClip> PlayedClips();
    static std::uint64_t PlayedCount();
    static void ClearPlayed();

private:
    AudioClipPtr mClip;
};

}  // namespace engine
