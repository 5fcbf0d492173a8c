#pragma once

// Non-positional sound playback. Every play is appended to a log of played
// clips (clip name, volume, game time), which tests read; the log keeps the
// most recent kMaxLogged entries and a running total. Making it audible is a
// frontend's job: it installs an AudioOutput, which hears every play.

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

// Turns plays into sound. Play is called on the main thread, for each play
// of a clip, and must return at once.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void Play(const AudioClip& clip, float volume) = 0;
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

    // The output that hears every play from now on; null for none. The
    // caller keeps it alive until it installs another (or null).
    static void SetOutput(AudioOutput* output);

private:
    AudioClipPtr mClip;
};

}  // namespace engine
