/*
 * Sends server messages through the receive event and checks where each one ends up: in a tank,
 * its movement controller, the bullet registry or the HUD. Most tests start with StartMatch, which
 * creates the local tank and the named others, then send messages and read the outcome at once or
 * after a frame. The later tests cover input that must do no harm: messages without a body,
 * numbers that are not finite and lists that are far too long.
 */
#include <limits>

#include "battle_fixture.h"

namespace battletest {
namespace {

using world::TankActorManager;

TEST_F(BattleTest, MoveAcknowledgementGoesToTheLocalController) {
    auto local = StartMatch();
    auto m = Msg(GSProto::CMD_MOVE);
    m->mutable_scmove()->set_backgood(true);
    m->mutable_scmove()->set_timestamp(0.5f);
    Send(m);
    auto mv = local->GetComponent<FakeMovement>();
    ASSERT_EQ(mv->mServerMoves.size(), 1u);
    EXPECT_FLOAT_EQ(mv->mServerMoves[0]->timestamp(), 0.5f);
}

TEST_F(BattleTest, ReplicatedMovesReachRemoteTanksOnly) {
    StartMatch({{7, "bot"}});
    Send(ReplicateMsg(kLocal, 1, 1));
    Send(ReplicateMsg(7, 2, 2));
    Send(ReplicateMsg(999, 3, 3));  // nobody
    // The local tank ignores replicated moves of its own handle, and a handle without a tank is
    // skipped.
    EXPECT_TRUE(Move(kLocal)->mSimulated.empty());
    ASSERT_EQ(Move(7)->mSimulated.size(), 1u);
    EXPECT_FLOAT_EQ(Move(7)->mSimulated[0]->pos().x(), 2);
}

TEST_F(BattleTest, DeathCountsGoToVictimAndKiller) {
    StartMatch({{7, "a"}, {8, "b"}});
    // The victim comes first and the killer second: 8 destroys 7.
    Send(DeathMsg(7, 8));
    EXPECT_EQ(Tank(7)->DeathCount(), 1);
    EXPECT_EQ(Tank(8)->KillCount(), 1);
    EXPECT_EQ(mHud->LastRank(7)->mDeathCount, 1);
    EXPECT_EQ(mHud->LastRank(8)->mRankKill, 1);

    Send(DeathMsg(8, 8));  // destroyed itself: a death, no kill
    EXPECT_EQ(Tank(8)->DeathCount(), 1);
    EXPECT_EQ(Tank(8)->KillCount(), 1);

    Send(DeathMsg(999, 7));  // unregistered victim: no counts at all
    EXPECT_EQ(Tank(7)->KillCount(), 0);

    // The kill feed hears of each death of a known tank, by name; no killer
    // for a tank that destroyed itself or one killed by a stranger.
    Send(DeathMsg(7, 12345));
    using Kill = std::pair<std::string, std::string>;
    // Four deaths were sent but three are listed, since the one of the unknown 999 adds nothing.
    // In the last entry handle 12345 has no tank, so the killer's name is empty.
    EXPECT_EQ(mHud->mKills, (std::vector<Kill>{{"b", "a"}, {"", "b"}, {"", "a"}}));
}

TEST_F(BattleTest, CountsFromTheServerStopAtTheLargestInt) {
    StartMatch();
    constexpr int kMax = std::numeric_limits<int>::max();
    auto appear = Appear({{7, "a"}, {8, "b"}});
    // Records keep the order given to Appear, so index 0 is handle 7 and index 1 is handle 8.
    appear->mutable_scappear()->mutable_szplayerlist(0)->set_deathcount(kMax);
    appear->mutable_scappear()->mutable_szplayerlist(1)->set_killcount(kMax);
    Send(appear);
    // One more death and kill would overflow an int, which is undefined behaviour for signed
    // numbers. The counts must stay at the maximum, in the tanks and in the records sent to the
    // HUD.
    Send(DeathMsg(7, 8));
    EXPECT_EQ(Tank(7)->DeathCount(), kMax);
    EXPECT_EQ(Tank(8)->KillCount(), kMax);
    EXPECT_EQ(mHud->LastRank(7)->mDeathCount, kMax);
    EXPECT_EQ(mHud->LastRank(8)->mRankKill, kMax);
}

TEST_F(BattleTest, ReliveRefillsAmmunitionAndPlacesTheTank) {
    auto local = StartMatch();
    // Two bullets left of eight, so a refill shows as 8.
    local->SetBulletCount(2, 8);
    Send(ReliveMsg(kLocal, 4, 5, 1.0f));
    EXPECT_EQ(local->GetCurBulletCount(), 8);
    EXPECT_EQ(mHud->mBulletCur, 8);
    EXPECT_EQ(Pos(local), glm::vec3(4, 0, 5));
    EXPECT_FLOAT_EQ(local->mAngle, 1.0f);
    // An alive tank revived again moves and plays the spawn effect again.
    Send(ReliveMsg(kLocal, 6, 6));
    EXPECT_EQ(Pos(local), glm::vec3(6, 0, 6));
    // One spawn effect for each of the two revives, although the tank had not died before either.
    EXPECT_EQ(Move(kLocal)->mBorn, 2);
    EXPECT_EQ(Move(kLocal)->mSelfDeath, 2);
    EXPECT_EQ(local->DeathCount(), 0);  // the record is not replaced
}

TEST_F(BattleTest, PlayerAppearWithAKnownHandleReplacesTheEntryButNeverTheLocalTank) {
    auto local = StartMatch({{7, "old"}});
    Frames(1);  // the remote tank makes its name tag
    auto old = Tank(7);
    ASSERT_EQ(mHud->mTags.size(), 1u);
    // Repeated appears of one handle keep one tank (and one tag) in the scene.
    for (int i = 0; i < 3; ++i) {
        Send(Appear({{7, "new"}}));
        // The new tank makes its name tag in its first frame, as the old one did above, so a frame
        // has to follow each message.
        Frames(1);
    }
    EXPECT_EQ(Tank(7)->NickName(), "new");
    EXPECT_FALSE(old);
    EXPECT_FALSE(mHud->mTags[0]);
    EXPECT_EQ(engine::Object::FindObjectsOfType<battle::TankActor>().size(), 2u);
    // mTags keeps a reference to each tag made, and one whose object is gone tests false. Counting
    // the live ones must give a single tag, for handle 7.
    EXPECT_EQ(std::count_if(mHud->mTags.begin(), mHud->mTags.end(), [](const auto& t) { return bool(t); }), 1);
    Send(Appear({{kLocal, "impostor"}}));
    EXPECT_TRUE(Tank(kLocal) == local);
    EXPECT_TRUE(TankActorManager::GetLocalPlayer() == local);
}

TEST_F(BattleTest, GameFinishOpensTheResultWithTheServersNumbers) {
    StartMatch();
    auto m = Msg(GSProto::CMD_GAME_FINISH);
    auto* r = m->mutable_scgameresult()->mutable_result();
    r->set_irank(2);
    r->set_ikillcount(5);
    r->set_ideathcount(3);
    Send(m);
    ASSERT_TRUE(mHud->mResult);
    // The result carries numbers alone: the handle stays 0 and the name empty.
    EXPECT_EQ(mHud->mResult->mHandleID, 0);
    EXPECT_EQ(mHud->mResult->mRankName, "");
    EXPECT_EQ(mHud->mResult->mRankIndex, 2);
    EXPECT_EQ(mHud->mResult->mRankKill, 5);
    EXPECT_EQ(mHud->mResult->mDeathCount, 3);
}

TEST_F(BattleTest, MessagesWithoutTheirBodyAreIgnored) {
    auto local = StartMatch({{7, "bot"}});
    // Comparing the number of HUD calls before and after shows whether any of these messages had
    // an effect there.
    const size_t calls = mHud->mCalls.size();
    for (int cmd : std::initializer_list<int>{GSProto::CMD_MOVE, GSProto::CMD_PLAYER_APPEAR, GSProto::CMD_GAME_FINISH,
                    GSProto::CMD_REPLICATE_MOVE, GSProto::CMD_BULLET_APPEAR, GSProto::CMD_BULLET_MOVE,
                    GSProto::CMD_BULLET_DISAPPEAR, GSProto::CMD_DEATH, GSProto::CMD_RELIVE, 12345}) {
        Send(Msg(cmd));
    }
    auto relive = Msg(GSProto::CMD_RELIVE);
    // Calling the mutable accessor is enough to make protobuf count the body as present, while the
    // player record inside it stays unset.
    relive->mutable_screlive();  // body without its player record
    Send(relive);
    EXPECT_EQ(mHud->mCalls.size(), calls);
    EXPECT_EQ(TankActorManager::TankCount(), 2u);
    EXPECT_TRUE(local->GetGameObject().ActiveSelf());
}

TEST_F(BattleTest, NonFiniteRecordsAreRefusedAndLoggedOncePerKind) {
    auto local = StartMatch({{7, "bot"}});
    // Started after the match is set up, so the counts at the end cover just the records sent
    // below.
    engine::Log::Capture capture;
    const float nan = std::nanf(""), inf = INFINITY;

    auto appear = Appear({{8, "nan"}, {9, "fine"}});
    appear->mutable_scappear()->mutable_szplayerlist(0)->mutable_pos()->set_x(nan);
    Send(appear);
    // A bad record is dropped alone; the good one in the same message still creates its tank.
    EXPECT_FALSE(Tank(8));
    EXPECT_TRUE(Tank(9));

    Send(BulletAppear(40, 0, 0, inf));
    Send(BulletAppear(41, nan, 0));
    EXPECT_FALSE(TankActorManager::GetBullet(40));
    EXPECT_FALSE(TankActorManager::GetBullet(41));

    Send(BulletAppear(42));
    // The bullet exists already, so the refused move must leave it with its last good position to
    // fly on from.
    Send(BulletMoveMsg(42, nan, 0, 0, 10));
    Frames(1);
    EXPECT_TRUE(std::isfinite(TankActorManager::GetBullet(42)->GetTransform().Position().x));

    Send(ReliveMsg(kLocal, inf, 0));
    EXPECT_TRUE(std::isfinite(Pos(local).x));
    Send(ReplicateMsg(7, nan, 0));
    EXPECT_TRUE(Move(7)->mSimulated.empty());

    EXPECT_EQ(capture.Count("Bad Record|PlayerAppear"), 1u);
    // Three bullet records were refused, those of 40 and 41 and the move of 42, yet this kind is
    // logged once.
    EXPECT_EQ(capture.Count("Bad Record|BulletBaseInfo"), 1u);
    EXPECT_EQ(capture.Count("Bad Record|PlayerBase"), 1u);
    EXPECT_EQ(capture.Count("Bad Record|ReplicateMoveItem"), 1u);
}

TEST_F(BattleTest, HugeListsAreCut) {
    StartMatch();
    auto m = Msg(GSProto::CMD_PLAYER_APPEAR);
    for (int i = 0; i < 5000; ++i) FillAppear(m->mutable_scappear()->add_szplayerlist(), 1000 + i, "x");
    auto b = Msg(GSProto::CMD_BULLET_APPEAR);
    for (int i = 0; i < 5000; ++i) FillBullet(b->mutable_scbulletappear()->add_szbulletlist(), i, 0, 0, 0, 1);
    Send(m);
    Send(b);
    // The local tank plus the 64 players accepted from one message. The handles start at 1000, so
    // none of them meets kLocal.
    EXPECT_EQ(TankActorManager::TankCount(), 1u + 64u);
    // A bullet message has its own, larger limit of 512 records.
    EXPECT_EQ(TankActorManager::AllBullets().size(), 512u);
}

}  // namespace
}  // namespace battletest
