// The sound: the clips the build synthesises, and the mixer.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/fx/audio_clip.h"
#include "frontend/sound_player.h"
#include "tests/support/temp_dir.h"

namespace frontendtest {

using namespace frontend;

namespace {

TEST(Sound, TheBuildWritesEveryClipAsAudible16BitMono) {
    for (const char* name : {"tank_shoot", "bullet_bomb", "tank_hit", "tank_death", "tank_relive"}) {
        const std::string path = DefaultSoundDir() + "/" + name + ".wav";
        SDL_AudioSpec spec{};
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        ASSERT_NE(SDL_LoadWAV(path.c_str(), &spec, &buffer, &length), nullptr) << path << ": " << SDL_GetError();
        EXPECT_EQ(spec.freq, SoundPlayer::kRate) << name;
        EXPECT_EQ(spec.channels, 1) << name;
        EXPECT_EQ(spec.format, AUDIO_S16SYS) << name;
        const auto* samples = reinterpret_cast<const std::int16_t*>(buffer);
        const std::vector<std::int16_t> s(samples, samples + length / 2);
        EXPECT_GT(s.size(), static_cast<std::size_t>(SoundPlayer::kRate / 10)) << name;
        const auto loudest = *std::max_element(s.begin(), s.end());
        EXPECT_GT(loudest, 3000) << name << " is silent";
        // Starts and ends at rest: no click.
        EXPECT_LT(std::abs(s.front()), 500) << name;
        EXPECT_LT(std::abs(s.back()), 500) << name;
        SDL_FreeWAV(buffer);
    }
}

TEST(Sound, VoicesAreSummedAtTheirVolumesClampedAndDroppedWhenDone) {
    const std::vector<std::int16_t> loud(4, 30000), soft{100, 200};
    // A voice is a clip, the position of its next sample and a volume. It only points at the clip,
    // so the clips have to outlive the voices.
    std::vector<SoundPlayer::Voice> voices{{&loud, 0, 1.0f}, {&soft, 0, 0.5f}, {&loud, 2, 1.0f}};
    // The 7s show that Mix writes over the buffer instead of adding to it.
    std::vector<std::int16_t> out(3, 7);
    SoundPlayer::Mix(out, voices);
    // 30000 + 50 + 30000 clamps; then 30000 + 100 + 30000; then one voice left.
    EXPECT_EQ(out, (std::vector<std::int16_t>{32767, 32767, 30000}));
    ASSERT_EQ(voices.size(), 1u);  // the soft one and the late one ended
    SoundPlayer::Mix(out, voices);
    // The first voice stood at position 3 of 4, so one sample is left; the rest of the buffer is
    // filled with silence.
    EXPECT_EQ(out, (std::vector<std::int16_t>{30000, 0, 0}));
    EXPECT_TRUE(voices.empty());
}

// Without speakers the sound can still be checked: SDL's disk audio driver
// writes what the player mixes to a file, and a clip played shows there.
TEST(Sound, SDLsDiskDriverRecordsWhatIsPlayed) {
    const testsupport::TempDir dir("tb-sound");
    const std::string file = (dir.Path() / "out.raw").string();
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "disk");
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    SoundPlayer player;
    std::string error;
    ASSERT_TRUE(player.Open(DefaultSoundDir(), error)) << error;
    EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
    player.Play(*engine::AudioClip::Create("tank_hit"), 1.0f);
    // The driver writes at the sound's own pace: a clip of 0.4 s is in the
    // file after a second, whatever the load.
    std::int16_t loudest = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (loudest < 3000 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            std::int16_t s;
            std::memcpy(&s, &bytes[i], 2);
            loudest = std::max<std::int16_t>(loudest, static_cast<std::int16_t>(std::abs(s)));
        }
    }
    player.Close();
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "");
    unsetenv("SDL_DISKAUDIOFILE");
    EXPECT_GE(loudest, 3000) << "the clip never reached the file";
}

}  // namespace
}  // namespace frontendtest
