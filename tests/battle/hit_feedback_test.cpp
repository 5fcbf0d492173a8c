// What a tank shows of a match beyond its place: its health as the server's
// reports add up, the flash, shake, edge and sound of a hit, the spawn
// shield for as long as the protection lasts, and the
// aim line while the player aims.

#include "battle_fixture.h"
#include "engine/physics/box_collider.h"

namespace battletest {
namespace {

using battle::TankEffects;

class HitFeedbackTest : public BattleTest {
protected:
    static Ref<TankEffects> Fx(int handle) { return Tank(handle)->Effects(); }
    static std::vector<std::string> Played() {
        std::vector<std::string> names;
        for (const auto& c : engine::AudioSource::PlayedClips()) names.push_back(c.mName);
        return names;
    }
    // A shell that flew along heading `rot` and ended on `target`.
    static void Hit(int bullet, int target, float rot = 0.0f) {
        Send(BulletAppear(bullet, 30, 30, rot, 15));
        Send(Disappear(bullet, target));
    }
};

TEST_F(HitFeedbackTest, HealthFollowsTheJoinEveryHitTheDeathAndTheRevive) {
    MessagePtr join = JoinReply({{7, "bot"}});
    join->mutable_scfastjoingame()->mutable_playerinfo()->set_ihp(68);
    join->mutable_scfastjoingame()->mutable_otherplayerlist(0)->set_ihp(250);  // beyond the maximum
    AcceptJoin(join);
    auto local = battle::CreatePlayersFromJoinReply();
    Frames(1);
    EXPECT_EQ(local->Hp(), 68);
    EXPECT_EQ(mHud->mHp, 68);
    EXPECT_EQ(mHud->mMaxHp, rules::kMaxHP);
    EXPECT_EQ(Tank(7)->Hp(), rules::kMaxHP);

    Hit(1, kLocal);
    EXPECT_EQ(local->Hp(), 68 - rules::kBulletDamage);
    EXPECT_EQ(mHud->mHp, 68 - rules::kBulletDamage);
    // A second report of a shell, and a shell this client never had, take
    // nothing; one that ended on no tank (0) took nothing either.
    Send(Disappear(1, kLocal));
    Send(Disappear(99, 7));
    EXPECT_EQ(local->Hp(), 68 - rules::kBulletDamage);
    EXPECT_EQ(Tank(7)->Hp(), rules::kMaxHP);
    Hit(2, 0);
    Hit(5, 7);
    EXPECT_EQ(Tank(7)->Hp(), rules::kMaxHP - rules::kBulletDamage);
    Hit(3, kLocal);
    Hit(4, kLocal);
    EXPECT_EQ(local->Hp(), 0);  // never below

    Send(DeathMsg(7, kLocal));
    EXPECT_EQ(Tank(7)->Hp(), 0);
    Send(ReliveMsg(7, 3, 3));
    EXPECT_EQ(Tank(7)->Hp(), rules::kMaxHP);
}

TEST_F(HitFeedbackTest, AHitFlashesTheTankAndTheOwnTanksAlsoShakesAndLightsTheEdgeTowardTheShooter) {
    auto local = StartMatch({{7, "bot"}});
    const glm::vec3 rest = local->mCamera->GetTransform().LocalPosition();
    engine::AudioSource::ClearPlayed();

    Hit(1, 7);
    EXPECT_TRUE(Fx(7)->Flashing());
    EXPECT_TRUE(Fx(7)->mHitFlash->ActiveSelf());
    EXPECT_FALSE(Fx(7)->Shaking());
    EXPECT_TRUE(mHud->mHitsFrom.empty());
    Frames(10);
    EXPECT_FALSE(Fx(7)->mHitFlash->ActiveSelf());

    // A shell heading along +X (heading 0) came from -X.
    Hit(2, kLocal, 0.0f);
    EXPECT_TRUE(Fx(kLocal)->Flashing());
    EXPECT_TRUE(Fx(kLocal)->Shaking());
    ASSERT_EQ(mHud->mHitsFrom.size(), 1u);
    EXPECT_NEAR(mHud->mHitsFrom[0].x, -1.0f, 1e-5f);
    EXPECT_NEAR(mHud->mHitsFrom[0].z, 0.0f, 1e-5f);
    Frames(3);
    EXPECT_NE(local->mCamera->GetTransform().LocalPosition(), rest);
    Frames(30);
    EXPECT_FALSE(Fx(kLocal)->Shaking());
    EXPECT_EQ(local->mCamera->GetTransform().LocalPosition(), rest);

    // Each sound at its moment: a shot when a shell appears, a hit on a
    // tank, the death, the revive.
    Tank(7)->mReliveClip = engine::AudioClip::Create("relive");
    Send(DeathMsg(7, kLocal));
    Send(ReliveMsg(7, 3, 3));
    EXPECT_EQ(Played(), (std::vector<std::string>{"shoot", "hit", "bullet_bomb", "shoot", "hit", "bullet_bomb",
                                                  "death", "relive"}));
}

TEST_F(HitFeedbackTest, TheSpawnShieldLastsTheProtectionAndEndsAtTheFirstShot) {
    auto local = StartMatch({{7, "old hand"}});
    // The own tank has just joined; a tank of the join reply may have been
    // there for long, and nothing says it is protected.
    EXPECT_TRUE(local->SpawnShielded());
    EXPECT_TRUE(Fx(kLocal)->mShield->ActiveSelf());
    EXPECT_FALSE(Tank(7)->SpawnShielded());
    auto appear = Msg(GSProto::CMD_PLAYER_APPEAR);
    FillAppear(appear->mutable_scappear()->add_szplayerlist(), 8, "newcomer", 5, 5);
    FillAppear(appear->mutable_scappear()->add_szplayerlist(), 9, "another", -5, 5);
    Send(appear);
    Frames(1);
    EXPECT_TRUE(Tank(8)->SpawnShielded());
    EXPECT_TRUE(Tank(9)->SpawnShielded());

    // Tank 8 fires: its shell appears at its muzzle, along its gun.
    const glm::vec3 at = Pos(Tank(8)) + glm::vec3(rules::kMuzzleDistance, rules::kBulletHeight, 0.0f);
    Send(BulletAppear(50, at.x, at.z, 0.0f, 15));
    EXPECT_FALSE(Tank(8)->SpawnShielded());
    EXPECT_FALSE(Fx(8)->mShield->ActiveSelf());
    EXPECT_TRUE(Tank(9)->SpawnShielded());
    // The player fires: gone at once, not when the server's shell comes.
    local->ShowOwnShot(Pos(local), 0.0f);
    EXPECT_FALSE(local->SpawnShielded());

    // The others' protection runs out after the rules' time, to the frame.
    const int frames = static_cast<int>(rules::kSpawnProtectionSeconds / 0.02);
    Frames(frames - 3);
    EXPECT_TRUE(Fx(9)->mShield->ActiveSelf());
    Frames(3);
    EXPECT_FALSE(Tank(9)->SpawnShielded());
    EXPECT_FALSE(Fx(9)->mShield->ActiveSelf());

    // Back after a death: shielded again.
    Send(DeathMsg(7, kLocal));
    Send(ReliveMsg(7, 3, 3));
    EXPECT_TRUE(Tank(7)->SpawnShielded());
    const nlohmann::ordered_json trace = battle::TraceTanks();
    for (const auto& t : trace) {
        if (t["handle"] == 7) {
            EXPECT_EQ(t["spawn_shield"], true);
            EXPECT_EQ(t["hp"], rules::kMaxHP);
        }
    }
}

TEST_F(HitFeedbackTest, AimingTurnsTheTurretAndDrawsTheLineToTheFirstObstacle) {
    auto local = StartMatch();
    local->GetTransform().SetPosition({0, 0, 0});
    // A wall 6 units along +X.
    Ref<engine::GameObject> wall = engine::GameObject::Create("Wall");
    wall->GetTransform().SetPosition({6.5f, 0.5f, 0.0f});
    wall->AddComponent<engine::BoxCollider>()->SetSize({1.0f, 2.0f, 4.0f});

    local->ShowAim(0.0f);
    EXPECT_NEAR(local->GunAngle(), 0.0f, 1e-5f);
    EXPECT_TRUE(Fx(kLocal)->Aiming());
    EXPECT_TRUE(Fx(kLocal)->mAimRoot->GetGameObject().ActiveSelf());
    EXPECT_NEAR(Fx(kLocal)->AimReach(), 6.0f - rules::kBulletRadius, 0.3f);
    EXPECT_NEAR(Fx(kLocal)->mAimEnd->LocalPosition().x, Fx(kLocal)->AimReach(), 1e-5f);
    // Away from the wall: as far as the line goes.
    local->ShowAim(3.1415927f);
    Frames(1);
    EXPECT_NEAR(std::cos(local->GunAngle()), -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(Fx(kLocal)->AimReach(), TankEffects::kAimReach);

    local->HideAim();
    EXPECT_FALSE(Fx(kLocal)->mAimRoot->GetGameObject().ActiveSelf());
    // A remote tank is never aimed with.
    auto appear = Appear({{7, "bot"}});
    Send(appear);
    Frames(1);
    Tank(7)->ShowAim(1.0f);
    EXPECT_FALSE(Fx(7)->Aiming());
}

}  // namespace
}  // namespace battletest
