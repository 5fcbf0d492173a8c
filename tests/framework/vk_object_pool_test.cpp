/*
 * Checks the object pool, mostly through the static VkObjectPoolManager and in two tests through a
 * VkObjectPool of its own. A template's factory builds the copies; a pool parks them inactive on a
 * free stack, Aquire takes from the top and Release puts back. The tests read the result from the
 * free count, from a search for the component that marks each copy, and from the Probe the factory
 * adds. The manager finds a pool by its template and keeps it across calls, so the order of calls
 * within a test decides what each count should be.
 */
#include <functional>
#include <set>

#include "engine/core/log.h"
#include "engine/core/prefab.h"
#include "engine/core/scene_manager.h"
#include "framework/vk_object_pool.h"
#include "framework/vk_object_pool_manager.h"
#include "framework_fixture.h"

namespace frameworktest {

using namespace engine;

using framework::VkObjectPool;
using framework::VkObjectPoolManager;
using framework::VkObjectPoolRes;

namespace {

// Counts the life-cycle calls a pooled copy sees.
class Probe : public Behaviour {
public:
    int enables = 0;
    int disables = 0;
    // Runs inside OnDisable, so a test can call back into the pool while a copy is still being
    // deactivated.
    std::function<void()> onDisable;

protected:
    void OnEnable() override { ++enables; }
    void OnDisable() override {
        ++disables;
        if (onDisable) onDisable();
    }
};

// Supplies templates and two ways of counting: copies that exist anywhere, and copies a pool holds
// free. Comparing the two separates held copies from parked ones.
class Pools : public frameworktest::FrameworkTest {
protected:
    // The lambda captures by value because the prefab keeps it and runs it after this call has
    // returned. Probe is added before SetActive, so with active set it sees the object enabled
    // while it is being built.
    PrefabPtr MakeTemplate(const std::string& name, bool active = true) {
        return Prefab::Create(name, [name, active] {
            auto root = GameObject::Create(name);
            GameObject::Create("trail", &root->GetTransform());
            root->AddComponent<Probe>();
            root->SetActive(active);
            return root;
        });
    }

    // Parked copies are inactive, so a search without FindInactive::Include could miss the very
    // ones being counted.
    static std::vector<Ref<VkObjectPoolRes>> AllCopies() {
        return Object::FindObjectsOfType<VkObjectPoolRes>(FindInactive::Include);
    }
    // Gives 0 both for an empty pool and for no pool; a test that must tell them apart asks
    // GetPool as well.
    static size_t Free(const PrefabPtr& t) {
        VkObjectPool* pool = VkObjectPoolManager::GetPool(t);
        return pool ? pool->FreeCount() : 0;
    }

    // The test framework constructs a new fixture for each test, so each test has its own template
    // and thus its own key in the manager.
    PrefabPtr mBullet = MakeTemplate("Bullet");
};

}  // namespace

// With append set, three calls for 10 copies give 30. Without it the second and third calls find
// the pool, add nothing and still return true, which leaves 10.
TEST_F(Pools, CreateThreeTimesAppendsOnlyWhenAsked) {
    for (bool append : {true, false}) {
        SCOPED_TRACE(append);
        // Both passes use the same template, so the first pass's pool and its 30 objects must go
        // before the second expects 10.
        VkObjectPoolManager::Reset();
        Engine::Reset();
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(VkObjectPoolManager::CreateObjectPool(mBullet, 10, append));
        const size_t expected = append ? 30 : 10;
        EXPECT_EQ(Free(mBullet), expected);
        auto copies = AllCopies();
        ASSERT_EQ(copies.size(), expected);
        for (const auto& c : copies) {
            EXPECT_TRUE(c->mbFree);
            EXPECT_EQ(c->mTemplate, mBullet);
            EXPECT_FALSE(c->GetGameObject().ActiveSelf());
            EXPECT_EQ(c->GetTransform().Parent(), nullptr);
        }
    }
}

// Four made and one taken leave three free. Trimming two uses up the destroyed entry and one live
// copy, so one stays free and two objects exist.
TEST_F(Pools, TrimGivesBackFreeCopiesAndLeavesHeldOnes) {
    ASSERT_TRUE(VkObjectPoolManager::CreateObjectPool(mBullet, 4, false));
    Ref<VkObjectPoolRes> held = VkObjectPoolManager::Aquire(mBullet);
    ASSERT_TRUE(held);
    // A copy destroyed behind the pool's back (the top free one, the third
    // made) still counts as one given back.
    Object::Destroy(Ref<GameObject>(&AllCopies().at(2)->GetGameObject()));
    Engine::Step(0.02);
    VkObjectPoolManager::TrimObjectPool(mBullet, 2);
    Engine::Step(0.02);
    EXPECT_EQ(Free(mBullet), 1u);
    EXPECT_EQ(AllCopies().size(), 2u) << "the held copy and one free one";
    EXPECT_TRUE(held);
    // Asking for more than the single free copy just empties the stack; the held copy is not
    // touched.
    VkObjectPoolManager::TrimObjectPool(mBullet, 10);
    EXPECT_EQ(Free(mBullet), 0u);
    EXPECT_TRUE(VkObjectPoolManager::GetPool(mBullet)) << "the pool stays registered";
}

// A size of 0 still registers a pool.
TEST_F(Pools, EmptyPoolInstantiatesAFreshHeldCopyOnAquire) {
    ASSERT_TRUE(VkObjectPoolManager::CreateObjectPool(mBullet, 0, true));
    ASSERT_NE(VkObjectPoolManager::GetPool(mBullet), nullptr);
    EXPECT_EQ(Free(mBullet), 0u);
    EXPECT_TRUE(AllCopies().empty());

    // With nothing on the stack the pool instantiates a copy and hands it straight out. It carries
    // its template all the same, since Release needs that to find the pool.
    auto held = VkObjectPoolManager::Aquire(mBullet);
    ASSERT_TRUE(held);
    EXPECT_FALSE(held->mbFree);
    EXPECT_EQ(held->mTemplate, mBullet);
    EXPECT_TRUE(held->GetGameObject().ActiveInHierarchy());
    EXPECT_EQ(Free(mBullet), 0u);  // not pushed
}

// A copy made because the stack was empty is handed out as the factory built it: Aquire does not
// activate it, so an inactive template gives an inactive copy.
TEST_F(Pools, FreshCopyKeepsTheTemplatesActiveState) {
    auto hidden = MakeTemplate("Hidden", false);
    ASSERT_TRUE(VkObjectPoolManager::CreateObjectPool(hidden, 0, false));
    auto fresh = VkObjectPoolManager::Aquire(hidden);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->GetGameObject().ActiveSelf());
    EXPECT_FALSE(fresh->mbFree);
}

// Unlike an empty pool, a missing one is first created with one parked copy, which is then taken.
// The second enable shows that the copy went through the stack.
TEST_F(Pools, AquireWithoutAPoolMakesOneAndHandsOutItsOnlyCopy) {
    auto held = VkObjectPoolManager::Aquire(mBullet);
    ASSERT_TRUE(held);
    EXPECT_FALSE(held->mbFree);
    EXPECT_TRUE(held->GetGameObject().ActiveSelf());
    EXPECT_EQ(held->GetComponent<Probe>()->enables, 2);  // built active, pooled, taken
    ASSERT_NE(VkObjectPoolManager::GetPool(mBullet), nullptr);
    EXPECT_EQ(Free(mBullet), 0u);
    EXPECT_EQ(AllCopies().size(), 1u);
}

TEST_F(Pools, ReleaseAndAquireAreLastInFirstOut) {
    VkObjectPoolManager::CreateObjectPool(mBullet, 3, true);
    auto a = VkObjectPoolManager::Aquire(mBullet);
    auto b = VkObjectPoolManager::Aquire(mBullet);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(Free(mBullet), 1u);

    VkObjectPoolManager::Release(a);
    VkObjectPoolManager::Release(b);
    EXPECT_TRUE(a->mbFree);
    EXPECT_FALSE(a->GetGameObject().ActiveSelf());
    EXPECT_EQ(Free(mBullet), 3u);
    // Released a then b, so b is on top and must come out first; the order of these two lines is
    // part of the check.
    EXPECT_TRUE(VkObjectPoolManager::Aquire(mBullet) == b);
    EXPECT_TRUE(VkObjectPoolManager::Aquire(mBullet) == a);
}

TEST_F(Pools, ReleasingTwiceLogsOnceAndPushesOnce) {
    VkObjectPoolManager::CreateObjectPool(mBullet, 1, true);
    auto copy = VkObjectPoolManager::Aquire(mBullet);
    Log::Capture log;
    VkObjectPoolManager::Release(copy);
    EXPECT_EQ(log.Count("Try Release"), 0u);
    VkObjectPoolManager::Release(copy);
    EXPECT_EQ(log.Count("Try Release a Free Object : Bullet"), 1u);
    EXPECT_EQ(Free(mBullet), 1u);

    // The next two are different objects: the copy was not on the stack twice.
    auto first = VkObjectPoolManager::Aquire(mBullet);
    // The pool held one entry, so this call has to instantiate. Had the second Release pushed
    // again, it would return the same copy to two holders.
    auto second = VkObjectPoolManager::Aquire(mBullet);
    EXPECT_TRUE(first == copy);
    EXPECT_FALSE(second == copy);
}

// Release deactivates the copy, whose OnDisable calls Release again. The inner call must already
// find the copy marked free, so that it logs and returns; the mark therefore has to be set before
// the deactivation.
TEST_F(Pools, ReleaseFromTheCopysOwnOnDisableStillPushesOnce) {
    VkObjectPoolManager::CreateObjectPool(mBullet, 1, true);
    auto copy = VkObjectPoolManager::Aquire(mBullet);
    copy->GetComponent<Probe>()->onDisable = [copy] { VkObjectPoolManager::Release(copy); };
    Log::Capture log;
    VkObjectPoolManager::Release(copy);
    EXPECT_EQ(Free(mBullet), 1u);
    EXPECT_EQ(log.Count("Try Release a Free Object : Bullet"), 1u);
}

// The pool outlives the scene while its copies do not: four dead entries stay on the stack. Aquire
// has to discard them and instantiate a new copy in the current scene.
TEST_F(Pools, CopiesDestroyedByASceneLoadAreReplacedByAWorkingCopy) {
    SceneManager::RegisterScene("UIBattle", [] { GameObject::Create("arena"); });
    VkObjectPoolManager::CreateObjectPool(mBullet, 5, true);
    auto held = VkObjectPoolManager::Aquire(mBullet);
    SceneManager::LoadScene("UIBattle");
    Frames(1);
    EXPECT_FALSE(held);
    EXPECT_TRUE(AllCopies().empty());

    VkObjectPoolManager::Release(held);  // absent: ignored
    auto fresh = VkObjectPoolManager::Aquire(mBullet);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->mbFree);
    EXPECT_TRUE(fresh->GetGameObject().ActiveInHierarchy());
    EXPECT_EQ(fresh->GetGameObject().SceneName(), "UIBattle");
    EXPECT_EQ(Free(mBullet), 0u);  // the dead entries are gone
    VkObjectPoolManager::Release(fresh);
    EXPECT_EQ(Free(mBullet), 1u);
    Frames(1);
    EXPECT_TRUE(fresh);
}

// Of four bullets and two shells one each is held, so Clean destroys three and one, and two
// objects remain.
TEST_F(Pools, CleanDestroysFreeCopiesAndOrphansHeldOnes) {
    auto shell = MakeTemplate("Shell");
    VkObjectPoolManager::CreateObjectPool(mBullet, 4, true);
    VkObjectPoolManager::CreateObjectPool(shell, 2, true);
    auto held = VkObjectPoolManager::Aquire(mBullet);
    auto kept = VkObjectPoolManager::Aquire(shell);

    VkObjectPoolManager::Clean();
    EXPECT_EQ(VkObjectPoolManager::GetPool(mBullet), nullptr);
    EXPECT_EQ(VkObjectPoolManager::GetPool(shell), nullptr);
    EXPECT_EQ(AllCopies().size(), 2u);  // the held ones stay
    EXPECT_TRUE(held && kept);

    // No pool: destroyed. A pool made anew for the template takes its copies in.
    VkObjectPoolManager::Release(held);
    EXPECT_FALSE(held);
    // Size 0, so the one free copy counted below can only be the released one.
    VkObjectPoolManager::CreateObjectPool(shell, 0, true);
    VkObjectPoolManager::Release(kept);
    EXPECT_TRUE(kept);
    EXPECT_EQ(Free(shell), 1u);
}

// Cleaning also drops the template, so an empty stack can no longer be met by instantiating. Of
// the two copies only the one already taken survives.
TEST_F(Pools, ACleanedPoolHandsOutNothing) {
    VkObjectPool pool;
    pool.InitPool(mBullet, 2);
    auto copy = pool.Aquire();
    ASSERT_TRUE(copy);
    pool.Clean();
    EXPECT_EQ(pool.Template(), nullptr);
    EXPECT_EQ(pool.FreeCount(), 0u);
    EXPECT_FALSE(pool.Aquire());
    EXPECT_EQ(AllCopies().size(), 1u);
}

TEST_F(Pools, AbsentTemplatesAndCopiesAreIgnoredSilently) {
    Log::Capture log;
    EXPECT_FALSE(VkObjectPoolManager::CreateObjectPool(nullptr, 10, true));
    EXPECT_FALSE(VkObjectPoolManager::Aquire(nullptr));
    VkObjectPoolManager::Release({});

    auto stray = GameObject::Create("stray")->AddComponent<VkObjectPoolRes>();
    // Marked as held, so that Release gets past its check for free copies, which would log, and
    // reaches the missing template.
    stray->mbFree = false;
    VkObjectPoolManager::Release(stray);  // no template: left alone
    EXPECT_TRUE(stray);

    VkObjectPool pool;
    pool.InitPool(nullptr, 3);
    EXPECT_EQ(pool.FreeCount(), 0u);
    EXPECT_FALSE(pool.Aquire());
    EXPECT_TRUE(log.Sink().Lines().empty());
}

// A negative size counts as zero on both paths: the first call creates the pool and reports
// success, the second appends to it.
TEST_F(Pools, NegativeSizesMakeNothing) {
    EXPECT_TRUE(VkObjectPoolManager::CreateObjectPool(mBullet, -3, true));
    VkObjectPoolManager::CreateObjectPool(mBullet, -1, true);
    EXPECT_EQ(Free(mBullet), 0u);
    EXPECT_TRUE(AllCopies().empty());
}

}  // namespace frameworktest
