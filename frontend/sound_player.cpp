/*
 * Loads a folder of WAV files into memory and mixes the playing ones into SDL's audio stream. Open
 * fills the clip table before the device starts running, and Close stops the device before
 * emptying it, so the audio thread never sees the table change. The list of voices is what both
 * threads touch: Play appends to it under the device lock, and the callback mixes and trims it.
 */
#include "frontend/sound_player.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/log.h"

namespace frontend {

namespace {
constexpr const char* kTag = "sound";
}

std::string DefaultSoundDir() { return TB_SOUND_DIR; }

SoundPlayer::~SoundPlayer() { Close(); }

bool SoundPlayer::Open(const std::string& dir, std::string& error) {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio device: ") + SDL_GetError();
        return false;
    }
    mSdlStarted = true;

    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    // 512 samples at 22050 Hz are about 23 ms of sound per callback.
    want.samples = 512;
    want.callback = &SoundPlayer::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The clips are made in this one format; SDL converts for the device.
    mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (mDevice == 0) {
        error = std::string("no audio device: ") + SDL_GetError();
        Close();
        return false;
    }

    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty range instead of
    // throwing, and ends in the "no sound clips" error below.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".wav") continue;
        SDL_AudioSpec spec{};
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        if (!SDL_LoadWAV(entry.path().c_str(), &spec, &buffer, &length)) {
            engine::Log::Warning(kTag, "cannot read {}: {}", entry.path().string(), SDL_GetError());
            continue;
        }
        if (spec.format == AUDIO_S16SYS && spec.channels == 1 && spec.freq == kRate) {
            const auto* samples = reinterpret_cast<const std::int16_t*>(buffer);
            // The file name without extension is the key Play looks up. length counts bytes, two
            // per sample.
            mClips[entry.path().stem().string()].assign(samples, samples + length / 2);
        } else {
            engine::Log::Warning(kTag, "{} is not 16-bit mono at {} Hz; skipped", entry.path().string(), kRate);
        }
        SDL_FreeWAV(buffer);
    }
    if (mClips.empty()) {
        error = "no sound clips in " + dir;
        Close();
        return false;
    }
    mVoices.reserve(kMaxVoices);
    // SDL opens devices paused; the callback starts running only here.
    SDL_PauseAudioDevice(mDevice, 0);
    engine::Log::Info(kTag, "sound on {} ({} clips)", SDL_GetCurrentAudioDriver(), mClips.size());
    return true;
}

void SoundPlayer::Close() {
    // Closing the device ends the callback, so the voices and the clips they point into can then
    // be cleared without a lock.
    if (mDevice != 0) SDL_CloseAudioDevice(mDevice);
    mDevice = 0;
    if (mSdlStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mSdlStarted = false;
    mVoices.clear();
    mClips.clear();
}

void SoundPlayer::Play(const engine::AudioClip& clip, float volume) {
    if (mDevice == 0) return;
    const auto it = mClips.find(clip.mName);
    if (it == mClips.end() || it->second.empty()) return;
    SDL_LockAudioDevice(mDevice);
    // A burst of clips beyond the voices drops the oldest rather than the new one.
    if (mVoices.size() >= kMaxVoices) mVoices.erase(mVoices.begin());
    // The voice points into the clip table, whose entries stay put while the device is open.
    mVoices.push_back({&it->second, 0, std::clamp(volume, 0.0f, 1.0f) * kMasterGain});
    SDL_UnlockAudioDevice(mDevice);
}

void SoundPlayer::Mix(std::span<std::int16_t> out, std::vector<Voice>& voices) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        float sum = 0.0f;
        for (Voice& v : voices) {
            if (v.at < v.samples->size()) sum += static_cast<float>((*v.samples)[v.at++]) * v.volume;
        }
        // Two voices at sample 30000 and volume 0.5 add up to 30000; a third makes 45000, which is
        // cut to 32767.
        out[i] = static_cast<std::int16_t>(std::clamp(sum, -32768.0f, 32767.0f));
    }
    std::erase_if(voices, [](const Voice& v) { return v.at >= v.samples->size(); });
}

// SDL holds the device lock during this call, which keeps Play out. len is in bytes, hence the
// halving.
void SoundPlayer::Callback(void* self, Uint8* stream, int len) {
    auto* player = static_cast<SoundPlayer*>(self);
    Mix(std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(len) / 2),
        player->mVoices);
}

}  // namespace frontend
