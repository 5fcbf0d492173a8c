/*
 * Exercises scene loading through SceneManager, where a request is only recorded and takes effect
 * at a later frame step, so each test asks for loads, calls Frames and then inspects the result.
 * The fixture registers three scene builders that write to one journal, and the Recorder each
 * builder attaches writes to that same journal. The order of its entries therefore shows how
 * building, teardown and lifecycle callbacks interleave.
 */
#include "engine/core/log.h"
#include "engine/core/prefab.h"
#include "engine/core/scene_manager.h"
#include "engine_fixture.h"

namespace enginetest {

using namespace engine;

using enginetest::EngineTest;
using enginetest::Journal;
using enginetest::Recorder;

namespace {

class Scenes : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        for (const char* name : {"UILogin", "UIBattle", "SceneTemplate"}) {
            // The lambda copies the pointer in name, which stays valid because it points to a
            // string literal. It also holds this, so a builder may run only while the fixture
            // lives.
            SceneManager::RegisterScene(name, [this, name] {
                auto root = GameObject::Create(std::string(name) + "Root");
                root->AddComponent<Recorder>(&mJournal, name);
                mJournal.push_back(std::string(name) + " built");
            });
        }
    }
    Journal mJournal;
};

}  // namespace

TEST_F(Scenes, LoadsApplyAtTheNextFrameInOrder) {
    SceneManager::LoadScene("UILogin");
    EXPECT_TRUE(SceneManager::LoadedSceneNames().empty());
    EXPECT_TRUE(mJournal.empty());
    Frames(1);
    EXPECT_EQ(SceneManager::LoadedSceneNames(), (std::vector<std::string>{"UILogin"}));
    EXPECT_EQ(SceneManager::ActiveSceneName(), "UILogin");
    // Awake after the builder returned, Start in the same frame.
    EXPECT_EQ(mJournal, (Journal{"UILogin built", "UILogin.Awake", "UILogin.OnEnable", "UILogin.Start",
                                 "UILogin.Update", "UILogin.LateUpdate"}));
    EXPECT_EQ(GameObject::Find("UILoginRoot")->SceneName(), "UILogin");

    // Both requests are applied in one frame, in the order made: UIBattle replaces UILogin, then
    // SceneTemplate joins it. The additive load does not take over as active scene.
    SceneManager::LoadScene("UIBattle");
    SceneManager::LoadScene("SceneTemplate", LoadSceneMode::Additive);
    // Clearing here puts the teardown of UILogin at indexes 0 and 1, which proves it ends before
    // the builder of UIBattle writes its entry.
    mJournal.clear();
    Frames(1);
    EXPECT_EQ(SceneManager::LoadedSceneNames(), (std::vector<std::string>{"UIBattle", "SceneTemplate"}));
    EXPECT_EQ(SceneManager::ActiveSceneName(), "UIBattle");
    EXPECT_FALSE(GameObject::Find("UILoginRoot"));
    EXPECT_EQ(mJournal[0], "UILogin.OnDisable");
    EXPECT_EQ(mJournal[1], "UILogin.OnDestroy");
    EXPECT_EQ(GameObject::Find("SceneTemplateRoot")->SceneName(), "SceneTemplate");
}

TEST_F(Scenes, PersistentObjectsSurviveSingleLoads) {
    auto keeper = GameObject::Create("MonoSingletonRoot");
    auto child = GameObject::Create("child", &keeper->GetTransform());
    Object::DontDestroyOnLoad(child);  // applies to the root
    auto doomed = GameObject::Create("doomed");
    // Two replacing loads fall in the same frame, so the persistent objects must outlive both, and
    // only the second scene is still loaded afterwards.
    SceneManager::LoadScene("UILogin");
    SceneManager::LoadScene("UIBattle");
    Frames(1);
    // A handle tests false once its object is destroyed, so these lines check lifetime without
    // touching a dead object.
    EXPECT_TRUE(keeper && child);
    EXPECT_FALSE(doomed);
    EXPECT_EQ(keeper->SceneName(), "DontDestroyOnLoad");
    EXPECT_TRUE(GameObject::Find("MonoSingletonRoot")) << "lookups see the persistent scene";
    EXPECT_EQ(SceneManager::LoadedSceneNames(), (std::vector<std::string>{"UIBattle"}));
}

TEST_F(Scenes, LoadRequestedWhileBuildingWaitsForTheNextFrame) {
    SceneManager::RegisterScene("Boot", [] {
        struct Boot : Behaviour {
            // This runs while the load of Boot is being applied. The new request must not join the
            // batch in progress, so the first frame ends with Boot loaded and the second replaces
            // it.
            void OnEnable() override { SceneManager::LoadScene("UILogin"); }
        };
        GameObject::Create("boot")->AddComponent<Boot>();
    });
    SceneManager::LoadScene("Boot");
    Frames(1);
    EXPECT_EQ(SceneManager::LoadedSceneNames(), (std::vector<std::string>{"Boot"}));
    Frames(1);
    EXPECT_EQ(SceneManager::LoadedSceneNames(), (std::vector<std::string>{"UILogin"}));
}

TEST_F(Scenes, InstantiateDuringABuildJoinsThatScene) {
    auto prefab = Prefab::Create("Tank", [] { return GameObject::Create("Tank"); });
    SceneManager::RegisterScene("Arena", [prefab] { Object::Instantiate(prefab); });
    SceneManager::LoadScene("UILogin");
    SceneManager::LoadScene("Arena", LoadSceneMode::Additive);
    Frames(1);
    // UILogin is the active scene here, yet the clone lands in Arena: during a build the scene
    // being built takes precedence over the active one.
    EXPECT_EQ(GameObject::Find("Tank")->SceneName(), "Arena");
    auto later = GameObject::Create("later");
    EXPECT_EQ(later->SceneName(), "UILogin") << "new roots go to the active scene";
}

TEST_F(Scenes, UnloadAndUnknownNames) {
    // Capturing starts before the requests, so the message is caught whether it is logged at the
    // call or in the frame.
    Log::Capture capture;
    SceneManager::LoadScene("UIBattle");
    SceneManager::LoadScene("SceneTemplate", LoadSceneMode::Additive);
    SceneManager::LoadScene("Nowhere", LoadSceneMode::Additive);
    Frames(1);
    EXPECT_TRUE(capture.Contains("Scene not registered|Nowhere"));
    EXPECT_EQ(SceneManager::LoadedSceneNames().size(), 2u);
    SceneManager::UnloadScene("SceneTemplate");
    Frames(1);
    EXPECT_FALSE(GameObject::Find("SceneTemplateRoot"));
    EXPECT_TRUE(GameObject::Find("UIBattleRoot"));
    EXPECT_FALSE(SceneManager::IsLoaded("SceneTemplate"));
}

TEST_F(Scenes, SceneLoadedEventAfterAwake) {
    std::vector<std::string> loaded;
    int owner = 0;
    SceneManager::SceneLoaded().Add(&owner, [&](const std::string& name, LoadSceneMode) {
        // The lookup runs inside the handler, so the suffix appears only if the builder has
        // already made its root when the event fires.
        loaded.push_back(name + (GameObject::Find(name + "Root") ? " with root" : ""));
    });
    SceneManager::LoadScene("UIBattle");
    Frames(1);
    EXPECT_EQ(loaded, (std::vector<std::string>{"UIBattle with root"}));
}

}  // namespace enginetest
