/*
 * Checks what scene components do once a scene runs in battle: markers vanish from play, a loader
 * adds its scene, and a helper creates the match's players from the stored join reply. The scenes
 * are registered as small functions that build a few objects, then loaded and stepped for a frame
 * or two. The last test checks a tank's bounds against the fixture's renderer box.
 */
#include "battle_fixture.h"

#include "engine/core/scene_manager.h"
#include "world/arena_markers.h"
#include "world/player_creation_hook.h"

namespace battletest {
namespace {

using world::TankActorManager;

TEST_F(BattleTest, SpawnAndBulletMarkersAreHiddenInPlay) {
    engine::SceneManager::RegisterScene("Arena", [] {
        engine::GameObject::Create("Start1")->AddComponent<world::ScenePlayerStart>();
        engine::GameObject::Create("Placeholder")->AddComponent<world::SceneBullet>();
        engine::GameObject::Create("Ground")->AddComponent<world::SceneGround>()->ID = 1;
    });
    engine::SceneManager::LoadScene("Arena", engine::LoadSceneMode::Additive);
    Frames(1);
    EXPECT_FALSE(engine::GameObject::Find("Start1"));
    EXPECT_FALSE(engine::GameObject::Find("Placeholder"));
    EXPECT_TRUE(engine::GameObject::Find("Ground"));
}

TEST_F(BattleTest, SceneLoaderLoadsItsSceneAdditivelyAndNothingWithoutAName) {
    engine::SceneManager::RegisterScene("Extra", [] { engine::GameObject::Create("ExtraThing"); });
    engine::GameObject::Create("EmptyLoader")->AddComponent<world::SceneLoader>();
    engine::Log::Capture capture;
    Frames(2);
    // A loader without a scene name does nothing and logs nothing either.
    EXPECT_TRUE(capture.Sink().Lines().empty());
    engine::GameObject::Create("Loader")->AddComponent<world::SceneLoader>()->mSceneName = "Extra";
    Frames(2);
    EXPECT_TRUE(engine::GameObject::Find("ExtraThing"));
    EXPECT_TRUE(engine::GameObject::Find("UIBattle"));  // nothing unloaded
}

TEST_F(BattleTest, EachMatchCreatesItsPlayersOnceFromItsOwnReply) {
    int created = 0;
    // Creation is handed to the hook as a callback, so the hook has to call it for any tank to
    // appear.
    world::PlayerCreationHook::SetCreateHook([&created](const world::PlayerCreationHook::CreatePlayers& createPlayers) {
        ++created;
        createPlayers();
    });
    engine::SceneManager::RegisterScene("Battle", [] {
        engine::GameObject::Create("PlayerCreateHelper")->AddComponent<battle::PlayerCreateHelper>();
    });
    for (int match = 0; match < 2; ++match) {
        // The handle changes from 7 to 8 between the matches, so a second match that reused the
        // first reply would fail the lookup below.
        auto join = JoinReply({{7 + match, "bot"}});
        AcceptJoin(join);
        engine::SceneManager::LoadScene("Battle");
        Frames(2);
        EXPECT_EQ(created, match + 1);
        // The local tank and one bot.
        EXPECT_EQ(TankActorManager::TankCount(), 2u);
        EXPECT_TRUE(Tank(7 + match));
        // The reply is used up by the creation, so it cannot create the players a second time.
        EXPECT_FALSE(TankActorManager::mScJoinMsg);
        TankActorManager::Clear();  // leaving the battle
    }
}

TEST_F(BattleTest, WithoutTheLoginControllerTheBattleStaysEmpty) {
    // AcceptJoin is not called here, so the helper finds no reply to work from.
    engine::GameObject::Create("PlayerCreateHelper")->AddComponent<battle::PlayerCreateHelper>();
    Frames(1);
    EXPECT_EQ(TankActorManager::TankCount(), 0u);
    EXPECT_FALSE(battle::CreatePlayersFromJoinReply());  // no reply either
}

TEST_F(BattleTest, TankBoundsComeFromItsRenderer) {
    auto local = StartMatch();
    const engine::Bounds b = local->GetBounds();
    // The prefab's box is centred at (0, 0.5, 0) with size (2, 1, 2), and the join reply puts the
    // tank at x 1, z 2. That gives x from 0 to 2, y from 0 to 1 and z from 1 to 3.
    EXPECT_EQ(b.min, glm::vec3(0, 0, 1));
    EXPECT_EQ(b.max, glm::vec3(2, 1, 3));
    EXPECT_TRUE(local->GetSceneObject() == Ref<engine::GameObject>(&local->GetGameObject()));
}

}  // namespace
}  // namespace battletest
