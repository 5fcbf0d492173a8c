/*
 * Checks the registry of tanks and bullets directly, without starting a match or running a frame.
 * The helpers build objects from the templates and set their handles, and each test registers them
 * itself. The registry is reached through static functions, and the tests count on finding it
 * empty at their start. Entries go by handle: a later object takes over the entry of an earlier
 * one, and an object destroyed in the scene is passed over by lookups.
 */
#include <limits>
#include <map>

#include "battle_fixture.h"

namespace battletest {
namespace {

using world::TankActorManager;

class RegistryTest : public BattleTest {
protected:
    // Sets the handle and the local flag before returning, since the registry goes by both. The
    // tank is not registered here.
    Ref<battle::TankActor> MakeTank(int handle, bool local) {
        auto go = engine::Object::Instantiate(mTemplates.tanks[0]);
        auto tank = go->GetComponent<battle::TankActor>();
        tank->mLocalPlayer = local;
        tank->mEntityHandle = handle;
        return tank;
    }
    // Instantiates the template directly instead of taking a shell from the pool, so two bullets
    // can carry the same handle.
    Ref<battle::BulletMove> MakeBullet(int handle) {
        auto bullet = engine::Object::Instantiate(mTemplates.bullet)->GetComponent<battle::BulletMove>();
        bullet->mBulletEntityHandle = handle;
        return bullet;
    }
};

TEST_F(RegistryTest, UnknownHandlesYieldNone) {
    EXPECT_FALSE(TankActorManager::GetPlayer(7));
    EXPECT_FALSE(TankActorManager::GetBullet(7));
    EXPECT_FALSE(TankActorManager::GetLocalPlayer());
}

TEST_F(RegistryTest, SecondTankUnderAHandleReplacesTheFirstAndKeepsItsPlace) {
    auto a = MakeTank(1, false), b = MakeTank(2, false), a2 = MakeTank(1, false);
    TankActorManager::AddPlayer(a);
    TankActorManager::AddPlayer(b);
    TankActorManager::AddPlayer(a2);
    auto all = TankActorManager::GetAllTank();
    ASSERT_EQ(all.size(), 2u);
    // The replacement takes over slot 0 instead of going to the end, so the order stays that of
    // the first registration of each handle.
    EXPECT_TRUE(all[0] == a2);
    EXPECT_TRUE(all[1] == b);
    EXPECT_TRUE(a);  // still in the scene, unregistered
}

TEST_F(RegistryTest, GetAllTankIsASnapshot) {
    TankActorManager::AddPlayer(MakeTank(1, false));
    auto all = TankActorManager::GetAllTank();
    // Empties only the caller's list; the registry still has its tank, and the next one makes two.
    all.clear();
    TankActorManager::AddPlayer(MakeTank(2, false));
    EXPECT_EQ(TankActorManager::GetAllTank().size(), 2u);
}

TEST_F(RegistryTest, LocalPlayerIsTheFirstPresentLocalTank) {
    TankActorManager::AddPlayer(MakeTank(1, false));
    EXPECT_FALSE(TankActorManager::GetLocalPlayer());
    auto first = MakeTank(2, true), second = MakeTank(3, true);
    TankActorManager::AddPlayer(first);
    TankActorManager::AddPlayer(second);
    EXPECT_TRUE(TankActorManager::GetLocalPlayer() == first);
    // The destroyed tank was never taken out of the registry; the lookup skips it and goes on to
    // the next local one.
    engine::Object::Destroy(first->GetSceneObject());
    EXPECT_TRUE(TankActorManager::GetLocalPlayer() == second);
}

TEST_F(RegistryTest, RemoveBulletRemovesWhateverItsHandleMapsTo) {
    auto a = MakeBullet(5), b = MakeBullet(5);
    TankActorManager::AddBullet(a);
    TankActorManager::AddBullet(b);
    // The entry is found by the handle of a, not by identity: b had replaced a under 5, yet it is
    // b that goes.
    TankActorManager::RemoveBullet(a);
    EXPECT_FALSE(TankActorManager::GetBullet(5));
    TankActorManager::RemoveBullet(a);  // nothing left: no effect
}

// Handles mostly grow, but a server may announce them in any order.
TEST_F(RegistryTest, BulletsAreFoundWhateverOrderTheirHandlesCameIn) {
    // Covers entries added at the end, at the front and in between, with a negative handle and
    // zero. 20 comes twice, so seven additions leave six entries.
    const int handles[] = {50, 20, 90, -3, 70, 20, 0};
    std::map<int, Ref<battle::BulletMove>> latest;
    for (int h : handles) {
        latest[h] = MakeBullet(h);
        TankActorManager::AddBullet(latest[h]);
    }
    EXPECT_EQ(TankActorManager::AllBullets().size(), latest.size());
    for (const auto& [h, bullet] : latest) EXPECT_TRUE(TankActorManager::GetBullet(h) == bullet) << h;
    TankActorManager::RemoveBullet(latest[20]);
    TankActorManager::RemoveBullet(latest[-3]);
    EXPECT_FALSE(TankActorManager::GetBullet(20));
    EXPECT_FALSE(TankActorManager::GetBullet(-3));
    // Removing two entries must leave their neighbours reachable, so each remaining handle is
    // looked up again.
    for (int h : {0, 50, 70, 90}) EXPECT_TRUE(TankActorManager::GetBullet(h) == latest[h]) << h;
    // The lowest int lets the first handle pass the strict comparison, which also rules out the
    // same handle appearing twice.
    int previous = std::numeric_limits<int>::min();
    for (const auto& [h, bullet] : TankActorManager::AllBullets()) {
        EXPECT_GT(h, previous);
        previous = h;
    }
}

TEST_F(RegistryTest, ClearKeepsBulletsAndDropsOrKeepsTheCache) {
    auto bullet = MakeBullet(9);
    TankActorManager::AddBullet(bullet);
    TankActorManager::AddPlayer(MakeTank(1, true));
    TankActorManager::Clear();  // no cache: fine
    EXPECT_FALSE(TankActorManager::mCacheMsgList);
    EXPECT_EQ(TankActorManager::TankCount(), 0u);
    EXPECT_TRUE(TankActorManager::GetBullet(9) == bullet);

    AcceptJoin(JoinReply());
    // Accepting the join is what created this list; there was none after the first Clear.
    TankActorManager::mCacheMsgList->push_back(Msg(GSProto::CMD_DEATH));
    // Keep spares only the cached messages: the join reply is dropped all the same. The default
    // mode used below drops both.
    TankActorManager::Clear(world::CacheMode::Keep);
    EXPECT_FALSE(TankActorManager::mScJoinMsg);
    ASSERT_TRUE(TankActorManager::mCacheMsgList);
    EXPECT_EQ(TankActorManager::mCacheMsgList->size(), 1u);
    TankActorManager::Clear();
    EXPECT_FALSE(TankActorManager::mCacheMsgList);

    // A scene load destroys the bullet; its entry stays and counts as absent.
    engine::Object::Destroy(&bullet->GetGameObject());
    EXPECT_FALSE(TankActorManager::GetBullet(9));
    // The size counts entries, not living bullets, so it can be larger than the number of bullets
    // that lookups find.
    EXPECT_EQ(TankActorManager::AllBullets().size(), 1u);
}

}  // namespace
}  // namespace battletest
