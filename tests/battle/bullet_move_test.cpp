#include "battle_fixture.h"
#include "rules/game_rules.h"
#include "rules/shell_rule.h"
#include "world/link_timing.h"

namespace battletest {
namespace {

using world::TankActorManager;

TEST_F(BattleTest, BulletAppearPlaysTheShotAndRegistersThePlacedBullet) {
    StartMatch();
    engine::AudioSource::ClearPlayed();
    Send(BulletAppear(40, 3, 4));
    auto bullet = TankActorManager::GetBullet(40);
    ASSERT_TRUE(bullet);
    EXPECT_TRUE(bullet->GetGameObject().ActiveSelf());
    EXPECT_EQ(bullet->GetTransform().Position(), glm::vec3(3, 0.5f, 4));
    auto played = engine::AudioSource::PlayedClips();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].mName, "shoot");
    auto muzzle = engine::GameObject::Find("Muzzle");
    ASSERT_TRUE(muzzle);
    EXPECT_EQ(muzzle->GetTransform().Position(), glm::vec3(3, 0.5f, 4));
    Frames(50);
    EXPECT_TRUE(muzzle->ActiveSelf());
    Frames(1);
    EXPECT_FALSE(muzzle->ActiveSelf());  // back in its pool after a second
    // The next shot takes it from there.
    Send(BulletAppear(41, 5, 6));
    EXPECT_TRUE(muzzle->ActiveSelf());
    EXPECT_EQ(muzzle->GetTransform().Position(), glm::vec3(5, 0.5f, 6));
}

TEST_F(BattleTest, TheNewestRecordOfAFrameWins) {
    StartMatch();
    Send(BulletAppear(40));
    Frames(1);
    // Both records arrive before a frame runs, so the second overwrites the first instead of
    // queueing behind it. At speed 10 a frame of flight would add 0.2; the exact 2 shows that the
    // frame applying a record does not also move the bullet.
    Send(BulletMoveMsg(40, 1, 1, 0, 10));
    Send(BulletMoveMsg(40, 2, 2, 0, 10));
    Frames(1);
    EXPECT_EQ(TankActorManager::GetBullet(40)->GetTransform().Position(), glm::vec3(2, 0.5f, 2));
}

TEST_F(BattleTest, ARecordWithoutSpeedStopsTheBullet) {
    StartMatch();
    Send(BulletAppear(40));
    Frames(1);
    Send(BulletMoveMsg(40, 1, 1, 0, 0));
    // One frame applies the record, and the other four would carry a bullet that still had speed
    // away from (1, 1).
    Frames(5);
    EXPECT_EQ(TankActorManager::GetBullet(40)->GetTransform().Position(), glm::vec3(1, 0.5f, 1));
}

TEST_F(BattleTest, BulletsFlyOnAlongTheirHeading) {
    StartMatch();
    // A quarter turn takes the heading from +x to -z, and 10 units a second for 0.02 s are 0.2,
    // hence z = -0.2. The comparison needs a tolerance because the float angle is not exactly a
    // quarter turn.
    Send(BulletAppear(40, 0, 0, 3.1415927f / 2, 10));
    Frames(1);  // applies the record
    Frames(1);  // one frame of flight
    const glm::vec3 p = TankActorManager::GetBullet(40)->GetTransform().Position();
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.z, -0.2f, 1e-5);
}

TEST_F(BattleTest, AHitExplodesAndRemovesTheBullet) {
    StartMatch({{7, "bot"}});
    Send(BulletAppear(40, 3, 4));
    auto bullet = TankActorManager::GetBullet(40);
    engine::AudioSource::ClearPlayed();
    Send(Disappear(999, 7));  // unknown bullet: nothing
    EXPECT_TRUE(bullet);
    Send(Disappear(40, 12345));  // the target need not exist
    EXPECT_FALSE(bullet->GetGameObject().ActiveSelf());  // back in its pool
    EXPECT_FALSE(TankActorManager::GetBullet(40));
    auto bomb = engine::GameObject::Find("Bomb");
    ASSERT_TRUE(bomb);
    EXPECT_EQ(bomb->GetTransform().Position(), glm::vec3(3, 0.5f, 4));
    ASSERT_EQ(engine::AudioSource::PlayedClips().size(), 1u);
    EXPECT_EQ(engine::AudioSource::PlayedClips()[0].mName, "bullet_bomb");
    Send(Disappear(40, 7));  // already hit: nothing
    EXPECT_EQ(engine::AudioSource::PlayedCount(), 1u);
    Frames(51);
    EXPECT_FALSE(bomb->ActiveSelf());
    // The next shell comes out of the pool as new: no records, no speed.
    Send(BulletAppear(41, 1, 2));
    auto next = TankActorManager::GetBullet(41).As<battle::BulletMove>();
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->GetGameObject().ActiveSelf());
    EXPECT_EQ(next->mSpeed, 0.0f);
    EXPECT_EQ(next->FlightTime(), 0.0f);
    ASSERT_EQ(next->mMoveList.size(), 1u);
    EXPECT_EQ(next->mMoveList.back()->bullethandle(), 41);
}

TEST_F(BattleTest, ABulletAppearingUnderALiveHandleReplacesTheOldBullet) {
    StartMatch();
    Send(BulletAppear(40));
    auto first = TankActorManager::GetBullet(40);
    Send(BulletAppear(40, 5, 5));
    auto second = TankActorManager::GetBullet(40);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second.SameAs(first));
    EXPECT_FALSE(first->GetGameObject().ActiveSelf());
    EXPECT_TRUE(second->GetGameObject().ActiveSelf());
}

TEST_F(BattleTest, JoinReplyBulletsAreCreatedWithoutShotEffects) {
    auto join = JoinReply();
    // This bullet comes inside the join reply, as one already in flight, and is built by
    // CreatePlayersFromJoinReply. It must be placed like a fresh one but without muzzle effect or
    // sound.
    FillBullet(join->mutable_scfastjoingame()->add_szbulletlist(), 41, 7, 8, 0, 10);
    AcceptJoin(join);
    battle::CreatePlayersFromJoinReply();
    auto bullet = TankActorManager::GetBullet(41);
    ASSERT_TRUE(bullet);
    EXPECT_EQ(bullet->GetTransform().Position(), glm::vec3(7, 0.5f, 8));
    EXPECT_EQ(engine::AudioSource::PlayedCount(), 0u);
    EXPECT_FALSE(engine::GameObject::Find("Muzzle"));
}

// A server that announces bullets and never ends them: the client keeps at
// most 2048, ending the oldest first, with one line for the run.
TEST_F(BattleTest, LiveBulletsAreCappedOldestFirst) {
    StartMatch();
    engine::Log::Capture cap;
    constexpr int kCap = static_cast<int>(TankActorManager::kMaxLiveBullets);
    std::vector<Ref<world::IBullet>> first;
    // Handles 1 to 2051 are announced, three over the cap, so 1, 2 and 3 are ended. In the vector,
    // first[0] to first[2] are those, and first[3], handle 4, is the oldest survivor.
    for (int handle = 1; handle <= kCap + 3; ++handle) {
        Send(BulletAppear(handle));
        if (handle <= 4) first.push_back(TankActorManager::GetBullet(handle));
    }
    Frames(1);
    EXPECT_EQ(TankActorManager::AllBullets().size(), TankActorManager::kMaxLiveBullets);
    EXPECT_FALSE(first[0]);
    EXPECT_FALSE(first[2]);
    EXPECT_TRUE(first[3]);
    EXPECT_FALSE(TankActorManager::GetBullet(3));
    EXPECT_TRUE(TankActorManager::GetBullet(kCap + 3));
    // The scene is counted as well as the registry, since the two have to agree on how many
    // bullets are left.
    EXPECT_EQ(engine::Object::FindObjectsOfType<battle::BulletMove>().size(), TankActorManager::kMaxLiveBullets);
    EXPECT_EQ(cap.Count("Too Many Bullets|2048"), 1u);
}

// A bullet the server never ends goes once it has flown across the arena
// at its speed; a bullet without speed gets the slowest flight's time.
TEST_F(BattleTest, ABulletNeverEndedByTheServerEndsAfterCrossingTheArena) {
    StartMatch();
    battle::BulletMove::SetArenaSpan(20);
    engine::Log::Capture cap;
    Send(BulletAppear(40, 0, 0, 0, 10));  // 2 s across
    Send(BulletAppear(41, 0, 0, 0, 0));   // 20 s at the slowest
    // 95 frames are 1.9 s, just short of 20 / 10 = 2 s; ten more make 2.1 s. The 905 after that
    // bring the total to 1010 frames, or 20.2 s, just past the 20 s of the bullet without speed.
    Frames(95);
    ASSERT_TRUE(TankActorManager::GetBullet(40));
    Frames(10);
    EXPECT_FALSE(TankActorManager::GetBullet(40));
    EXPECT_TRUE(TankActorManager::GetBullet(41));
    Frames(905);
    EXPECT_FALSE(TankActorManager::GetBullet(41));
    EXPECT_EQ(engine::Object::FindObjectsOfType<battle::BulletMove>().size(), 0u);
    // Two bullets expire here, yet only one line is logged.
    EXPECT_EQ(cap.Count("Bullet Expired|"), 1u);
}

// The server meets another's shell with the tanks as its shooter saw them,
// viewDelay back: it is shown that far ahead, and its record's downlink trip.
MessagePtr SeenBullet(int cmd, int handle, float x, float z, float viewDelay) {
    auto m = cmd == GSProto::CMD_BULLET_APPEAR ? BulletAppear(handle, x, z, 0, 10) : BulletMoveMsg(handle, x, z, 0, 10);
    auto* list = cmd == GSProto::CMD_BULLET_APPEAR ? m->mutable_scbulletappear()->mutable_szbulletlist()
                                                   : m->mutable_scbulletmove()->mutable_szbulletlist();
    list->Mutable(0)->set_viewdelay(viewDelay);
    return m;
}

TEST_F(BattleTest, AnothersShellIsShownAsFarAheadAsTheServerLooksBack) {
    StartMatch();
    world::LinkTiming::SetRoundTrip(0.1f);
    Send(SeenBullet(GSProto::CMD_BULLET_APPEAR, 40, 0, 10, 0.1f));
    Send(SeenBullet(GSProto::CMD_BULLET_APPEAR, 41, 0, 12, 5.0f));  // at most 0.2 s ahead
    Send(BulletAppear(42, 0, 14, 0, 10));                            // judged as it flies: the record
    Frames(1);
    EXPECT_NEAR(TankActorManager::GetBullet(40)->GetTransform().Position().x, 1.5f, 1e-4);
    EXPECT_NEAR(TankActorManager::GetBullet(41)->GetTransform().Position().x, 2.5f, 1e-4);
    EXPECT_NEAR(TankActorManager::GetBullet(42)->GetTransform().Position().x, 0.0f, 1e-4);
    Frames(1);
    EXPECT_NEAR(TankActorManager::GetBullet(40)->GetTransform().Position().x, 1.7f, 1e-4);
    Send(BulletMoveMsg(40, 1, 10, 0, 10));  // a later record without it: still ahead
    Frames(1);
    EXPECT_NEAR(TankActorManager::GetBullet(40)->GetTransform().Position().x, 2.5f, 1e-4);
}

// Local tank at (1, 2); the shell comes along z = 2, 2 units ahead of its records.
TEST_F(BattleTest, AnothersShellShownAheadWaitsAtThisPlayersTankForTheServersWord) {
    constexpr float reach = rules::kTankRadius + rules::kBulletRadius;
    struct Case {
        const char* what;
        float recordAt;  // a record after it stopped
        bool hit;        // then the server's word
        float shownAt;   // where it is shown after (past 10: where it stopped)
    };
    for (const Case& c : {Case{"the hit: explodes where it stopped", 0.0f, true, 0.0f},
                          Case{"the server's shell went past: on with it", 1.5f, false, 3.5f},
                          Case{"no word: on from where it stopped", 0.5f, false, 99.0f}}) {
        SCOPED_TRACE(c.what);
        StartMatch();
        Send(SeenBullet(GSProto::CMD_BULLET_APPEAR, 40, -3, 2, 0.2f));
        Frames(1);
        auto bullet = TankActorManager::GetBullet(40);
        EXPECT_NEAR(bullet->GetTransform().Position().x, -1.0f, 1e-4);
        Frames(10);
        const float stopped = bullet->GetTransform().Position().x;
        EXPECT_GE(stopped, 1.0f - reach - 1e-4);
        EXPECT_LE(stopped, 1.0f - reach + rules::kShellSampleSpacing + 1e-4);
        Send(SeenBullet(GSProto::CMD_BULLET_MOVE, 40, c.recordAt, 2, 0.2f));
        Frames(1);
        if (c.hit) {
            EXPECT_EQ(bullet->GetTransform().Position().x, stopped);
            Send(Disappear(40, kLocal));
            auto bomb = engine::GameObject::Find("Bomb");
            ASSERT_TRUE(bomb);
            EXPECT_EQ(bomb->GetTransform().Position().x, stopped);
        } else if (c.shownAt < 10.0f) {
            EXPECT_NEAR(bullet->GetTransform().Position().x, c.shownAt, 1e-4);
        } else {
            EXPECT_EQ(bullet->GetTransform().Position().x, stopped);
            Frames(50);  // past the wait: flies on, and stops no more
            EXPECT_GT(bullet->GetTransform().Position().x, 1.0f + reach);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(BattleTest, AnothersShellShownAheadBurstsBesideTheTankItHitNotPastIt) {
    StartMatch({{7, "bot"}});
    const glm::vec3 bot = Pos(Tank(7));
    Send(SeenBullet(GSProto::CMD_BULLET_APPEAR, 40, bot.x - 5, bot.z, 0.2f));  // shown 2 ahead
    Frames(25);  // on past the bot: only the player's own tank stops it
    ASSERT_GT(TankActorManager::GetBullet(40)->GetTransform().Position().x, bot.x + 1);
    Send(Disappear(40, 7));
    auto bomb = engine::GameObject::Find("Bomb");
    ASSERT_TRUE(bomb);
    EXPECT_NEAR(bomb->GetTransform().Position().x, bot.x, 1e-4);
}

}  // namespace
}  // namespace battletest
