// The engine's sound and particle stand-ins, as the battle relies on them.

#include "battle_fixture.h"

namespace battletest {
namespace {

TEST_F(BattleTest, PlayedClipsAreLoggedAndANullClipPlaysNothing) {
    engine::AudioSource::PlayNonPositional(engine::AudioClip::Create("a"), 0.5f);
    engine::AudioSource::PlayNonPositional(nullptr);
    auto played = engine::AudioSource::PlayedClips();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].mName, "a");
    EXPECT_FLOAT_EQ(played[0].mVolume, 0.5f);
    for (size_t i = 0; i < engine::AudioSource::kMaxLogged + 10; ++i) {
        engine::AudioSource::PlayNonPositional(engine::AudioClip::Create("b"));
    }
    EXPECT_EQ(engine::AudioSource::PlayedClips().size(), engine::AudioSource::kMaxLogged);
    // The log stops growing at kMaxLogged, but the counter goes on: one "a" and kMaxLogged + 10
    // times "b" make kMaxLogged + 11. The null clip is counted in neither.
    EXPECT_EQ(engine::AudioSource::PlayedCount(), engine::AudioSource::kMaxLogged + 11);
}

// The clips of a tank's life, as the frontend's sound hears them through
// its output: the shot, the explosion and the revive.
TEST_F(BattleTest, TheGamesClipsReachTheInstalledOutputInOrder) {
    // Lives on the test's stack while AudioSource holds its address, so SetOutput(nullptr) has to
    // come before the test returns.
    struct Recorder : engine::AudioOutput {
        std::vector<std::string> names;
        void Play(const engine::AudioClip& clip, float) override { names.push_back(clip.mName); }
    } out;
    engine::AudioSource::SetOutput(&out);
    auto local = StartMatch({{7, "bot"}});
    local->mShootClip = engine::AudioClip::Create("shoot");
    local->mReliveClip = engine::AudioClip::Create("relive");
    Tank(7)->mDeathClip = engine::AudioClip::Create("death");
    Send(BulletAppear(40, 1, 1, 0, 10));
    Send(DeathMsg(7, kLocal));
    Send(ReliveMsg(7, 2, 2));
    engine::AudioSource::SetOutput(nullptr);
    // Played after the output was taken away, so this clip must not show up in the recorded names.
    engine::AudioSource::PlayNonPositional(engine::AudioClip::Create("after"));
    EXPECT_EQ(out.names, (std::vector<std::string>{"shoot", "death"}))
        << "the revive clip is the revived tank's own, and it has none";
    Tank(7)->mReliveClip = engine::AudioClip::Create("relive");
    engine::AudioSource::SetOutput(&out);
    // A second death is needed before the next revival, and it records its own clip first, so only
    // the last name is checked.
    Send(DeathMsg(7, kLocal));
    Send(ReliveMsg(7, 2, 2));
    engine::AudioSource::SetOutput(nullptr);
    EXPECT_EQ(out.names.back(), "relive");
}

TEST_F(BattleTest, AParticleEffectPlaysForItsDuration) {
    auto ps = engine::GameObject::Create("fx")->AddComponent<engine::ParticleSystem>();
    ps->SetDuration(0.1f);
    EXPECT_FALSE(ps->IsPlaying());
    ps->Play();
    EXPECT_TRUE(ps->IsPlaying());
    // Four frames are 0.08 s, inside the duration of 0.1 s; two more make 0.12 s and end it
    // without a call to Stop.
    Frames(4);
    EXPECT_TRUE(ps->IsPlaying());
    Frames(2);
    EXPECT_FALSE(ps->IsPlaying());
    ps->Play();
    ps->Stop();
    EXPECT_FALSE(ps->IsPlaying());
    // PlayCount counts the calls to Play, so stopping the second run at once does not take it
    // back.
    EXPECT_EQ(ps->PlayCount(), 2);
}

}  // namespace
}  // namespace battletest
