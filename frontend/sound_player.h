#pragma once

// The game's sound: an engine AudioOutput that plays each clip through
// SDL's audio, mixing the clips that overlap. A clip is found by its name
// as <name>.wav in the sound folder (the clips the build generates); a clip
// without a file plays nothing. The mixing runs on SDL's audio thread;
// Play only queues a voice under the device's lock.

#include <SDL.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/fx/audio_source.h"

namespace frontend {

// Where the build wrote the clips.
std::string DefaultSoundDir();

class SoundPlayer final : public engine::AudioOutput {
public:
    static constexpr int kRate = 22050;
    static constexpr std::size_t kMaxVoices = 16;
    // Each clip peaks near full scale; at half, two at once still fit.
    static constexpr float kMasterGain = 0.5f;

    struct Voice {
        const std::vector<std::int16_t>* samples = nullptr;
        std::size_t at = 0;
        float volume = 1.0f;
    };

    SoundPlayer() = default;
    ~SoundPlayer() override;
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Opens the audio device and loads the clips of `dir`. False, with the
    // reason in `error`, when there is no audio device or no clip.
    bool Open(const std::string& dir, std::string& error);
    void Close();
    bool IsOpen() const { return mDevice != 0; }

    // engine::AudioOutput
    void Play(const engine::AudioClip& clip, float volume) override;

    // Mixes the voices into `out` (which it overwrites), moves them on and
    // drops the ones that ended. Sums are clamped to the 16-bit range.
    static void Mix(std::span<std::int16_t> out, std::vector<Voice>& voices);

private:
    static void Callback(void* self, Uint8* stream, int len);

    SDL_AudioDeviceID mDevice = 0;
    bool mSdlStarted = false;
    std::map<std::string, std::vector<std::int16_t>> mClips;
    std::vector<Voice> mVoices;
};

}  // namespace frontend
