#include "battle_fixture.h"

#include "engine/math/rotation.h"

namespace battletest {
namespace {

using world::TankActorManager;

TEST_F(BattleTest, JoinCreatesAndPlacesEveryTankAndReportsToTheHud) {
    auto local = StartMatch({{7, "bot7"}, {8, "bot8"}});
    ASSERT_TRUE(local);
    EXPECT_TRUE(TankActorManager::GetLocalPlayer() == local);
    EXPECT_EQ(TankActorManager::TankCount(), 3u);
    EXPECT_EQ(Pos(local), glm::vec3(1, 0, 2));
    EXPECT_TRUE(local->mCamera->GetGameObject().ActiveSelf());
    EXPECT_FALSE(Tank(7)->mCamera->GetGameObject().ActiveSelf());
    EXPECT_EQ(Pos(Tank(8)), glm::vec3(11, 0, 0));

    EXPECT_EQ(mHud->mStartTime, 300);
    EXPECT_EQ(mHud->mBulletCur, 8);
    EXPECT_EQ(mHud->Count("SetBulletCount"), 1u);  // remote tanks report no ammunition
    // One for each remote tank; the local one gets no tag.
    EXPECT_EQ(mHud->Count("CreateHeadName"), 2u);
    EXPECT_TRUE(Tank(7)->mHeadName);
    auto self = mHud->LastRank(kLocal);
    ASSERT_TRUE(self);
    EXPECT_TRUE(self->mIsLocal);
    EXPECT_EQ(self->mRankName, "me");
    ASSERT_TRUE(mHud->LastRank(8));
    EXPECT_FALSE(mHud->LastRank(8)->mIsLocal);

    // Full magazine: the ammunition tick leaves the HUD alone.
    Frames(60);
    // The 60 frames are 1.2 s, so a refill has fallen due, but with 8 of 8 loaded nothing changed
    // and nothing is reported.
    EXPECT_EQ(mHud->Count("SetBulletCount"), 1u);
}

TEST_F(BattleTest, AmmunitionRefillsOnePerSecond) {
    auto local = StartMatch();
    // Below the maximum of 8, as a full magazine would not show a refill.
    local->SetBulletCount(2, 8);
    Frames(50);  // one second
    EXPECT_EQ(local->GetCurBulletCount(), 3);
    EXPECT_EQ(mHud->mBulletCur, 3);
}

TEST_F(BattleTest, HeadingsTurnForwardAboutUp) {
    auto local = StartMatch();
    local->SetRotaion(3.1415927f / 2);
    // Forward is +X at heading 0. A positive heading turns it toward -Z, (cos, 0, -sin), so a
    // quarter turn gives (0, 0, -1).
    const glm::vec3 f = engine::Rotate(local->mRotationBody->Rotation(), {1, 0, 0});
    EXPECT_NEAR(f.x, 0, 1e-5);
    EXPECT_NEAR(f.z, -1, 1e-5);
    EXPECT_FLOAT_EQ(local->mAngle, 3.1415927f / 2);
    local->SetGunRotaion(3.1415927f);
    EXPECT_FLOAT_EQ(local->mAngle, 3.1415927f / 2);  // the gun leaves mAngle alone
}

TEST_F(BattleTest, JoiningWhileDeadOpensTheReviveCountdownAndNegativeTimesShowAsZero) {
    auto join = JoinReply();
    auto* p = join->mutable_scfastjoingame()->mutable_playerinfo();
    // No health in the join reply is what marks the player as dead on arrival.
    p->set_ihp(0);
    p->set_relivetime(-3);
    p->set_gamelefttime(-10);
    AcceptJoin(join);
    auto local = battle::CreatePlayersFromJoinReply();
    // The HUD is told in the first frame, not while the tank is being created.
    Frames(1);
    EXPECT_EQ(mHud->mRePlay, 0);
    EXPECT_EQ(mHud->mStartTime, 0);
    // Out of the battle, as after a death, until the server brings it back.
    ASSERT_TRUE(local);
    EXPECT_FALSE(local->GetGameObject().ActiveSelf());
    auto relive = Msg(GSProto::CMD_RELIVE);
    FillBase(relive->mutable_screlive()->mutable_playerinfo(), kLocal, "me", 3, 4);
    Send(relive);
    Frames(1);
    EXPECT_TRUE(local->GetGameObject().ActiveSelf());
    EXPECT_EQ(Pos(local).x, 3);
}

TEST_F(BattleTest, MessagesCachedBeforeTheLocalTankAreReplayedAtItsFirstFrame) {
    AcceptJoin(JoinReply());
    // Arrived between the join reply and the creation of the players.
    TankActorManager::mCacheMsgList->push_back(Appear({{7, "late"}}));
    TankActorManager::mCacheMsgList->push_back(BulletAppear(40));
    auto local = battle::CreatePlayersFromJoinReply();
    // The messages wait for the local tank's first frame; dropping them at creation would lose
    // tank 7 and bullet 40.
    EXPECT_TRUE(TankActorManager::mCacheMsgList);  // kept through creation
    Frames(1);
    EXPECT_FALSE(TankActorManager::mCacheMsgList);
    EXPECT_TRUE(Tank(7));
    EXPECT_TRUE(TankActorManager::GetBullet(40));
}

TEST_F(BattleTest, ALiveMessageWhileTheCacheWaitsIsHandledOnce) {
    AcceptJoin(JoinReply());
    auto local = battle::CreatePlayersFromJoinReply();
    // The login controller, subscribed first, appends it; then the tank sees it.
    auto appear = Appear({{7, "x"}});
    TankActorManager::mCacheMsgList->push_back(appear);
    Send(appear);
    // Gone without a frame having run: the live message itself sets off the replay, which already
    // holds that message.
    EXPECT_FALSE(TankActorManager::mCacheMsgList);
    ASSERT_TRUE(Tank(7));
    // The local tank and one tank 7. Handling the message twice would not show in the registry,
    // where the second tank replaces the first, but the replaced one would still be in the scene.
    EXPECT_EQ(engine::Object::FindObjectsOfType<battle::TankActor>().size(), 2u);
}

TEST_F(BattleTest, RemoteTankWithoutALocalTankGetsNoNameTag) {
    auto go = engine::Object::Instantiate(mTemplates.tanks[0]);
    auto tank = go->GetComponent<battle::TankActor>();
    tank->mLocalPlayer = false;
    // Built by hand because a join reply would bring a local tank with it.
    auto rec = std::make_shared<GSProto::PlayerAppear>();
    FillAppear(rec.get(), 3, "lonely");
    tank->SetAppearData(rec);
    TankActorManager::AddPlayer(tank);
    // Several frames, so a tag that is merely created late would be noticed too.
    Frames(3);
    EXPECT_FALSE(tank->mHeadName);
    EXPECT_EQ(mHud->Count("CreateHeadName"), 0u);
}

TEST_F(BattleTest, NameTagFollowsItsTankEveryFrame) {
    StartMatch({{7, "bot"}});
    auto tag = Tank(7)->mHeadName;
    ASSERT_TRUE(tag);
    // Hidden by hand to show that visibility is set anew in each frame, not just once when the tag
    // is made.
    tag->SetActive(false);
    Frames(1);
    EXPECT_TRUE(tag->ActiveSelf());
    const glm::vec3 before = tag->GetTransform().Position();
    Tank(7)->GetTransform().SetPosition({20, 0, 0});
    Frames(1);
    EXPECT_NE(tag->GetTransform().Position(), before);
}

TEST_F(BattleTest, NameTagOfATankBehindTheCameraIsHidden) {
    StartMatch({{7, "bot"}});
    auto tag = Tank(7)->mHeadName;
    ASSERT_TRUE(tag);
    // The local tank's camera looks straight down from 40 above it.
    Tank(7)->GetTransform().SetPosition({1, 60, 2});
    Frames(1);
    EXPECT_FALSE(tag->ActiveSelf());
    Tank(7)->GetTransform().SetPosition({1, 0, 5});
    Frames(1);
    EXPECT_TRUE(tag->ActiveSelf());
}

TEST_F(BattleTest, ColourWithoutATemplateFallsBackToTheFirstWithOneLogLine) {
    StartMatch();
    engine::Log::Capture capture;
    auto m = Msg(GSProto::CMD_PLAYER_APPEAR);
    // Both tanks ask for colour 9 in a single message, so the one log line expected below covers
    // two fallbacks.
    FillAppear(m->mutable_scappear()->add_szplayerlist(), 7, "a", 0, 0, 9);
    FillAppear(m->mutable_scappear()->add_szplayerlist(), 8, "b", 0, 0, 9);
    Send(m);
    ASSERT_TRUE(Tank(7));
    ASSERT_TRUE(Tank(8));
    EXPECT_EQ(Tank(8)->GetGameObject().Name(), "Tank0");
    EXPECT_EQ(capture.Count("No Tank Template|9"), 1u);
}

TEST_F(BattleTest, TraceListsPresentTanksAndBullets) {
    StartMatch({{7, "bot"}});
    Send(BulletAppear(40, 3, 4));
    Frames(1);
    auto tanks = battle::TraceTanks();
    ASSERT_EQ(tanks.size(), 2u);
    EXPECT_EQ(tanks[0]["handle"], kLocal);
    EXPECT_EQ(tanks[0]["local"], true);
    // Current count first, then the maximum.
    EXPECT_EQ(tanks[0]["ammo"], nlohmann::ordered_json::array({8, 8}));
    EXPECT_TRUE(tanks[0]["tag"].is_null());
    EXPECT_EQ(tanks[1]["name"], "bot");
    EXPECT_TRUE(tanks[1]["tag"].is_array());
    auto bullets = battle::TraceBullets();
    ASSERT_EQ(bullets.size(), 1u);
    EXPECT_EQ(bullets[0]["handle"], 40);
    EXPECT_EQ(bullets[0]["active"], true);
    // The trace is read with no frame in between, so the bullet has to leave the registry while
    // the message is handled.
    Send(Disappear(40, 7));
    EXPECT_TRUE(battle::TraceBullets().empty());
}

}  // namespace
}  // namespace battletest

namespace battletest {
namespace {

TEST_F(BattleTest, EveryTankGrowsTheSharedBulletPoolByTen) {
    StartMatch({{7, "a"}, {8, "b"}});
    auto* pool = framework::VkObjectPoolManager::GetPool(mTemplates.bullet);
    ASSERT_NE(pool, nullptr);
    // Three tanks, the local one included, add ten each. No shot has been fired, so all 30 are
    // free.
    EXPECT_EQ(pool->FreeCount(), 30u);
}

}  // namespace
}  // namespace battletest

namespace battletest {
namespace {

TEST_F(BattleTest, TraceSerialisesNamesThatAreNotUtf8) {
    // The length of 4 takes in the last byte, 0xCD, which opens a two-byte UTF-8 sequence that
    // never continues.
    StartMatch({{7, std::string("bad\xcd", 4)}});
    // With its default settings dump throws on invalid UTF-8, so the name has to be repaired
    // before it enters the trace. The bad byte comes out as U+FFFD, the bytes EF BF BD.
    const std::string dumped = battle::TraceTanks().dump();
    EXPECT_NE(dumped.find("bad\xef\xbf\xbd"), std::string::npos);
}

}  // namespace
}  // namespace battletest
