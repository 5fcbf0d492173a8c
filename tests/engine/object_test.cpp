/*
 * Checks how objects and components are referred to, destroyed, found and built from prefabs.
 * Destroy works in two stages: Refs turn false and the callbacks run at once, while the memory is
 * released at the end of a frame, so code still running in that frame does not touch freed
 * objects. Lookups by name, path and type skip destroyed objects and, unless told otherwise,
 * mostly inactive ones too. Prefabs hold a builder function that runs anew for each instance.
 */
#include <unordered_map>

#include "engine/core/prefab.h"
#include "engine_fixture.h"

namespace enginetest {

using namespace engine;

using enginetest::EngineTest;
using enginetest::Journal;
using enginetest::MakeRecorder;
using enginetest::Recorder;

namespace {

// Counts its own destructions, to see when memory is released.
struct Tracked : Component {
    // The counter belongs to the test and is written from the destructor, so it has to outlive the
    // component.
    explicit Tracked(int* freed) : mFreed(freed) {}
    ~Tracked() override { ++*mFreed; }
    int* mFreed;
};

struct Marker : Component {
    int id = 0;
};
// Adds nothing to Marker. It exists so that lookups and Ref casts can be tried with a base and a
// derived type.
struct SubMarker : Marker {};

}  // namespace

using Objects = EngineTest;

TEST_F(Objects, RefTestsFalseWhenEmptyOrDestroyed) {
    Ref<GameObject> empty;
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == nullptr);
    auto go = GameObject::Create("go");
    // Points at a component, not the object, to show that destroying the object ends this Ref too.
    Ref<Transform> t = &go->GetTransform();
    Ref<GameObject> copy = go;
    EXPECT_TRUE(go && t && copy);
    EXPECT_TRUE(copy == go);
    Object::Destroy(go);
    EXPECT_FALSE(go);
    EXPECT_FALSE(copy);
    EXPECT_FALSE(t) << "components go with their object";
    EXPECT_EQ(go.Get(), nullptr);
    // Comparison goes by identity and not by liveness, so two Refs to the same destroyed object
    // stay equal.
    EXPECT_TRUE(copy == go) << "identity survives destruction";
    Frames(1);
    EXPECT_FALSE(go);
}

TEST_F(Objects, RefsKeyMapsAndCastBetweenTypes) {
    auto go = GameObject::Create("go");
    Ref<SubMarker> sub = go->AddComponent<SubMarker>();
    Ref<Marker> base = sub;
    Ref<Component> comp = sub;
    EXPECT_TRUE(comp.As<SubMarker>() == sub);
    // A cast to a type the component does not have gives an empty Ref.
    EXPECT_FALSE(comp.As<Transform>());
    std::unordered_map<Ref<Marker>, int> map;
    map[base] = 3;
    // Stored under a Ref to the base and found through a Ref to the derived type, so both must
    // hash and compare alike.
    EXPECT_EQ(map.at(sub), 3);
}

TEST(ObjectsDeathTest, DereferencingAnAbsentRefAsserts) {
    // In this style the child process runs the test again from its start instead of just forking,
    // which is safer when threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A plain TEST has no fixture to prepare the engine, so the test resets it before and after.
    Engine::Reset();
    auto go = GameObject::Create("go");
    Object::Destroy(go);
    EXPECT_DEATH(static_cast<void>(go->Name()), "absent Ref");
    Ref<Transform> none;
    EXPECT_DEATH(static_cast<void>(*none), "absent Ref");
    Engine::Reset();
}

TEST_F(Objects, DestroyRunsDisableThenDestroyOverTheTreeAndFreesAtFrameEnd) {
    Journal j;
    int freed = 0;
    auto root = MakeRecorder(j, "root");
    auto child = MakeRecorder(j, "child", &root->GetTransform());
    child->GetGameObject().AddComponent<Tracked>(&freed);
    // A raw pointer, because the Ref turns false on Destroy. It may be read only until the memory
    // is released at the end of the frame.
    GameObject* rawChild = &child->GetGameObject();
    Frames(1);
    j.clear();

    // Runs when the whole tree is already marked as destroyed but child has not had its own
    // OnDestroy yet.
    root->onDestroy = [&] {
        // Same frame: still readable, already absent.
        EXPECT_EQ(rawChild->Name(), "child");
        EXPECT_FALSE(GameObject::Find("child"));
    };
    Ref<GameObject> rootObj = &root->GetGameObject();
    Object::Destroy(rootObj);
    // The whole tree is disabled before the first OnDestroy, and parents come before children in
    // both passes.
    EXPECT_EQ(j, (Journal{"root.OnDisable", "child.OnDisable", "root.OnDestroy", "child.OnDestroy"}));
    EXPECT_FALSE(child);
    // The callbacks have run but the memory is still held. The next frame releases it.
    EXPECT_EQ(freed, 0);
    Frames(1);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(j.size(), 4u) << "destroyed behaviours get no further calls";
    Object::Destroy(rootObj);  // ignored
}

TEST_F(Objects, DestroyDuringUpdateKeepsTheFrameSafe) {
    Journal j;
    auto a = MakeRecorder(j, "a");
    auto b = MakeRecorder(j, "b");
    a->recordFrames = b->recordFrames = false;
    // a was created first, so b is destroyed just before its own Update would come in the same
    // frame.
    a->onUpdate = [&] { Object::Destroy(&b->GetGameObject()); };
    b->onUpdate = [&] { j.push_back("b.Update"); };
    Frames(1);
    EXPECT_EQ(std::count(j.begin(), j.end(), "b.Update"), 0);
    EXPECT_NE(std::find(j.begin(), j.end(), "b.OnDestroy"), j.end());
}

TEST_F(Objects, NeverAwokenBehaviourGetsNoOnDestroy) {
    Journal j;
    auto parent = GameObject::Create("p");
    parent->SetActive(false);
    // Never active, so never awoken. Destroying it must then log nothing, neither OnDisable nor
    // OnDestroy.
    MakeRecorder(j, "c", &parent->GetTransform());
    Object::Destroy(parent);
    EXPECT_TRUE(j.empty());
}

TEST_F(Objects, DestroyAComponentAlone) {
    Journal j;
    auto r = MakeRecorder(j, "r");
    auto go = Ref<GameObject>(&r->GetGameObject());
    Object::Destroy(r);
    EXPECT_TRUE(go);
    EXPECT_FALSE(r);
    // Lookup misses the component at once. Its place in the list is checked only after a frame.
    EXPECT_FALSE(go->GetComponent<Recorder>());
    EXPECT_EQ(j, (Journal{"r.Awake", "r.OnEnable", "r.OnDisable", "r.OnDestroy"}));
    Frames(1);
    EXPECT_EQ(go->Components().size(), 1u) << "only the Transform is left";
}

TEST_F(Objects, DelayedDestroyCountsGameTime) {
    Journal j;
    auto r = MakeRecorder(j, "r");
    // At 0.02 s a frame, the delay of 0.1 s is reached in the fifth frame.
    Object::Destroy(&r->GetGameObject(), 0.1f);
    Frames(4);  // 0.08 s
    EXPECT_TRUE(r);
    Frames(1);  // 0.10 s
    EXPECT_FALSE(r);
    EXPECT_EQ(j.back(), "r.OnDestroy");
}

TEST_F(Objects, FindByNameSeesActiveLiveObjectsInCreationOrder) {
    auto first = GameObject::Create("twin");
    auto second = GameObject::Create("twin");
    auto hidden = GameObject::Create("hidden");
    hidden->SetActive(false);
    EXPECT_TRUE(GameObject::Find("twin") == first);
    // The search passes over the destroyed object at once, with no frame in between, so the second
    // twin is found.
    Object::Destroy(first);
    EXPECT_TRUE(GameObject::Find("twin") == second);
    EXPECT_FALSE(GameObject::Find("hidden"));
    EXPECT_FALSE(GameObject::Find("nobody"));
}

TEST_F(Objects, FindByPath) {
    auto root = GameObject::Create("ui");
    auto joystick = GameObject::Create("joystick", &root->GetTransform());
    auto stick = GameObject::Create("stick", &joystick->GetTransform());
    // Relative to the Transform it is called on, so the path leaves out the name of that object
    // itself.
    EXPECT_TRUE(root->GetTransform().Find("joystick/stick") == Ref<Transform>(&stick->GetTransform()));
    EXPECT_TRUE(GameObject::Find("ui/joystick/stick") == stick);
    EXPECT_TRUE(GameObject::Find("/ui") == root);
    EXPECT_FALSE(GameObject::Find("joystick/stick")) << "a path starts at a root";
    EXPECT_FALSE(root->GetTransform().Find("joystick/none"));
    EXPECT_FALSE(root->GetTransform().Find(""));
    // Only joystick is switched off, yet stick is hidden from GameObject::Find, because it is no
    // longer active in the hierarchy.
    joystick->SetActive(false);
    EXPECT_TRUE(root->GetTransform().Find("joystick/stick")) << "Transform::Find sees inactive children";
    EXPECT_FALSE(GameObject::Find("ui/joystick/stick")) << "GameObject::Find does not";
}

TEST_F(Objects, ComponentLookups) {
    auto root = GameObject::Create("root");
    auto mid = GameObject::Create("mid", &root->GetTransform());
    auto leaf = GameObject::Create("leaf", &mid->GetTransform());
    // The marker of leaf is added before that of mid, so a result of 2 below cannot come from the
    // order in which components were added.
    auto m1 = leaf->AddComponent<Marker>();
    auto m2 = mid->AddComponent<SubMarker>();
    m1->id = 1;
    m2->id = 2;
    EXPECT_FALSE(root->GetComponent<Marker>());
    EXPECT_EQ(root->GetComponentInChildren<Marker>()->id, 2) << "depth first from the top";
    EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 2u);
    // leaf has a Marker but no SubMarker, so the search goes up to mid.
    EXPECT_EQ(leaf->GetComponentInParent<SubMarker>()->id, 2);
    EXPECT_TRUE(m1->GetComponent<Transform>() == Ref<Transform>(&leaf->GetTransform()));
    EXPECT_EQ(Object::FindObjectOfType<Marker>()->id, 2) << "mid was created before leaf";
    EXPECT_EQ(Object::FindObjectsOfType<Marker>().size(), 2u);

    // Takes leaf out of the default lookups as well, since its parent is now inactive.
    mid->SetActive(false);
    EXPECT_FALSE(root->GetComponentInChildren<SubMarker>());
    EXPECT_TRUE(root->GetComponentInChildren<SubMarker>(FindInactive::Include));
    EXPECT_FALSE(Object::FindObjectOfType<Marker>());
    EXPECT_EQ(Object::FindObjectsOfType<Marker>(FindInactive::Include).size(), 2u);
}

TEST_F(Objects, AddComponentDuringAwakeAndTheAddedRefIsLive) {
    struct Adder : Behaviour {
        Ref<Marker> made;
        // Adds to the same object while the outer AddComponent call has not returned yet, so the
        // list of components grows in the middle of that call.
        void Awake() override { made = GetGameObject().AddComponent<Marker>(); }
    };
    auto go = GameObject::Create("go");
    auto adder = go->AddComponent<Adder>();
    EXPECT_TRUE(adder->made);
    EXPECT_TRUE(go->GetComponent<Marker>() == adder->made);
}

TEST_F(Objects, PrefabBuildsAFreshTreeUnderAParentKeepingLocalValues) {
    int builds = 0;
    // The builder returns the root of the tree it made. It runs once for each Instantiate, so
    // instances share no objects.
    auto prefab = Prefab::Create("Bullet", [&] {
        ++builds;
        auto root = GameObject::Create("Bullet");
        root->GetTransform().SetLocalPosition({1, 0, 0});
        GameObject::Create("Trail", &root->GetTransform())->AddComponent<Marker>()->id = 5;
        return root;
    });
    auto holder = GameObject::Create("holder");
    holder->GetTransform().SetPosition({10, 0, 0});
    // The local position set by the builder is kept under the parent: 10 + 1 = 11. Without a
    // parent it is the world position, 1.
    auto a = Object::Instantiate(prefab, &holder->GetTransform());
    auto b = Object::Instantiate(prefab);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a->GetTransform().Parent() == &holder->GetTransform());
    EXPECT_FLOAT_EQ(a->GetTransform().Position().x, 11.0f);
    EXPECT_FLOAT_EQ(b->GetTransform().Position().x, 1.0f);
    EXPECT_EQ(a->GetComponentInChildren<Marker>()->id, 5);
    EXPECT_EQ(prefab->Name(), "Bullet");
}

TEST_F(Objects, InstantiatedBehavioursAwakeAfterTheBuilderSetTheirValues) {
    Journal j;
    Ref<Recorder> made;
    auto prefab = Prefab::Create("P", [&] {
        auto root = GameObject::Create("P");
        made = root->AddComponent<Recorder>(&j, "p");
        // Had Awake run inside AddComponent, p.Awake would stand before this entry.
        j.push_back("builder done");
        return root;
    });
    auto parent = GameObject::Create("inactive parent");
    parent->SetActive(false);
    // Awake is held back while the builder runs. By the time it could come, the tree hangs under
    // an inactive parent, so it waits on.
    Object::Instantiate(prefab, &parent->GetTransform());
    EXPECT_EQ(j, (Journal{"builder done"})) << "parented under an inactive node before awakening";
    parent->SetActive(true);
    EXPECT_EQ(j, (Journal{"builder done", "p.Awake", "p.OnEnable"}));
}

}  // namespace enginetest
