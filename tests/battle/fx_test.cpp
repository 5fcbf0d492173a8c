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
    EXPECT_EQ(engine::AudioSource::PlayedCount(), engine::AudioSource::kMaxLogged + 11);
}

TEST_F(BattleTest, AParticleEffectPlaysForItsDuration) {
    auto ps = engine::GameObject::Create("fx")->AddComponent<engine::ParticleSystem>();
    ps->SetDuration(0.1f);
    EXPECT_FALSE(ps->IsPlaying());
    ps->Play();
    EXPECT_TRUE(ps->IsPlaying());
    Frames(4);
    EXPECT_TRUE(ps->IsPlaying());
    Frames(2);
    EXPECT_FALSE(ps->IsPlaying());
    ps->Play();
    ps->Stop();
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_EQ(ps->PlayCount(), 2);
}

}  // namespace
}  // namespace battletest
