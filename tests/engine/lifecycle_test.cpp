/*
 * Checks when a behaviour gets Awake, OnEnable, Start, its per-frame calls and OnDisable, and what
 * holds them back. Recorders append each callback to a Journal, and tests clear it between phases
 * so that a comparison covers one phase only. Awake and OnEnable come at once when the object is
 * active, whereas Start waits for a frame and comes after that frame's fixed step. Activity of the
 * object, activity of its parents and the behaviour's own enabled flag all play a part.
 */
#include <stdexcept>

#include "engine/core/log.h"
#include "engine_fixture.h"

namespace enginetest {

using namespace engine;

using enginetest::EngineTest;
using enginetest::Journal;
using enginetest::MakeRecorder;
using enginetest::Recorder;

using Lifecycle = EngineTest;

TEST_F(Lifecycle, AwakeAndEnableAtOnceThenStartBeforeFirstUpdate) {
    Journal j;
    auto r = MakeRecorder(j, "a");
    EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable"}));
    j.clear();
    Engine::Step(0.02);
    // The fixed step of step 3 comes before Start: no FixedUpdate yet.
    EXPECT_EQ(j, (Journal{"a.Start", "a.Update", "a.LateUpdate"}));
    j.clear();
    // By now the behaviour has started, so the fixed step of this frame reaches it.
    Engine::Step(0.02);
    EXPECT_EQ(j, (Journal{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, BehavioursRunInCreationOrder) {
    Journal j;
    auto parent = MakeRecorder(j, "p");
    auto late = MakeRecorder(j, "c2");
    auto child = MakeRecorder(j, "c1", &parent->GetTransform());
    // Attached after c1 although created before it, so order of creation (p, c2, c1) differs from
    // order among siblings (c1, c2) and the test can tell them apart.
    late->GetTransform().SetParent(&parent->GetTransform());
    // Silences the per-frame entries of the recorder itself. Start is still logged, and the
    // onUpdate callbacks add the Update entries.
    for (auto* r : {parent.Get(), late.Get(), child.Get()}) r->recordFrames = false;
    parent->onUpdate = [&] { j.push_back("p.Update"); };
    late->onUpdate = [&] { j.push_back("c2.Update"); };
    child->onUpdate = [&] { j.push_back("c1.Update"); };
    j.clear();
    Frames(1);
    EXPECT_EQ(j, (Journal{"p.Start", "c2.Start", "c1.Start", "p.Update", "c2.Update", "c1.Update"}));
}

TEST_F(Lifecycle, StartsCreatedDuringStartRunInTheSameFrame) {
    Journal j;
    auto a = MakeRecorder(j, "a");
    a->recordFrames = false;
    // Awake and OnEnable of b run inside the Start of a. Its own Start then joins the starts still
    // being worked through, before any Update.
    a->onStart = [&] { MakeRecorder(j, "b")->recordFrames = false; };
    j.clear();
    Frames(1);
    EXPECT_EQ(j, (Journal{"a.Start", "b.Awake", "b.OnEnable", "b.Start"}));
}

TEST_F(Lifecycle, BehaviourCreatedInUpdateStartsNextFrame) {
    Journal j;
    auto a = MakeRecorder(j, "a");
    a->recordFrames = false;
    Ref<Recorder> b;
    a->onUpdate = [&] {
        // Starts are over for this frame by the time Update runs, so b has to wait for the next
        // one. The test on b keeps later frames from making another.
        if (!b) b = MakeRecorder(j, "b");
    };
    j.clear();
    Frames(1);
    EXPECT_EQ(j, (Journal{"a.Start", "b.Awake", "b.OnEnable"})) << "b neither starts nor updates in the frame it was made";
    j.clear();
    Frames(1);
    EXPECT_EQ(j, (Journal{"b.Start", "b.Update", "b.LateUpdate"}));
}

TEST_F(Lifecycle, SetActiveCascadesThroughChildren) {
    Journal j;
    auto root = MakeRecorder(j, "root");
    auto child = MakeRecorder(j, "child", &root->GetTransform());
    auto grandchild = MakeRecorder(j, "grand", &child->GetTransform());
    // Clears the child's own flag. It stays cleared while root goes off and on, so neither child
    // nor grandchild hears of that.
    child->GetGameObject().SetActive(false);
    j.clear();

    root->GetGameObject().SetActive(false);
    EXPECT_EQ(j, (Journal{"root.OnDisable"})) << "child was already inactive";
    j.clear();
    root->GetGameObject().SetActive(true);
    EXPECT_EQ(j, (Journal{"root.OnEnable"}));
    j.clear();
    // The grandchild's own flag was never cleared, so it becomes active together with its parent.
    child->GetGameObject().SetActive(true);
    EXPECT_EQ(j, (Journal{"child.OnEnable", "grand.OnEnable"}));
    EXPECT_TRUE(grandchild->GetGameObject().ActiveInHierarchy());
}

TEST_F(Lifecycle, AwakeWaitsUntilTheObjectIsFirstActive) {
    Journal j;
    auto parent = GameObject::Create("parent");
    parent->SetActive(false);
    // The new object has its own flag set but sits under an inactive parent, which is enough to
    // hold back Awake.
    auto r = MakeRecorder(j, "c", &parent->GetTransform());
    EXPECT_TRUE(j.empty());
    Frames(2);
    EXPECT_TRUE(j.empty()) << "inactive behaviours neither start nor update";
    parent->SetActive(true);
    EXPECT_EQ(j, (Journal{"c.Awake", "c.OnEnable"}));
    // Start is still pending here, as no frame has run since Awake. Going off and on again must
    // not lose it.
    parent->SetActive(false);
    parent->SetActive(true);
    j.clear();
    Frames(1);
    EXPECT_EQ(j.front(), "c.Start");
    EXPECT_EQ(std::count(j.begin(), j.end(), "c.Awake"), 0);
}

TEST_F(Lifecycle, DisabledBehaviourAwakesButNeitherEnablesNorUpdates) {
    Journal j;
    auto go = GameObject::Create("go");
    // Keeps Awake from running inside AddComponent, so that the behaviour can be disabled before
    // it awakes.
    go->SetActive(false);
    auto r = go->AddComponent<Recorder>(&j, "r");
    r->SetEnabled(false);
    go->SetActive(true);
    EXPECT_EQ(j, (Journal{"r.Awake"}));
    Frames(1);
    EXPECT_EQ(j, (Journal{"r.Awake"}));
    r->SetEnabled(true);
    // The late enabling brings the pending Start. FixedUpdate is absent because the fixed step
    // came before it.
    Frames(1);
    EXPECT_EQ(j, (Journal{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
    j.clear();
    r->SetEnabled(false);
    EXPECT_EQ(j, (Journal{"r.OnDisable"}));
}

TEST_F(Lifecycle, BuildScopeDefersAwakeUntilValuesAreSet) {
    struct Configured : Behaviour {
        int value = 0;
        // Neither 0 nor 7, so it tells an Awake that has not run from one that ran too early.
        int seenInAwake = -1;
        void Awake() override { seenInAwake = value; }
    };
    Ref<Configured> c;
    {
        BuildScope scope;
        auto go = GameObject::Create("built");
        c = go->AddComponent<Configured>();
        c->value = 7;
        EXPECT_EQ(c->seenInAwake, -1);
    }
    EXPECT_EQ(c->seenInAwake, 7);
}

TEST_F(Lifecycle, ExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
    Log::Capture capture;
    Journal j;
    auto bad = MakeRecorder(j, "bad");
    auto good = MakeRecorder(j, "good");
    bad->recordFrames = good->recordFrames = false;
    // bad was created first, so its exception comes before the Update of good and would stop it if
    // it left the callback.
    bad->onUpdate = [] { throw std::runtime_error("boom"); };
    good->onUpdate = [&] { j.push_back("good.Update"); };
    Frames(1);
    EXPECT_NE(std::find(j.begin(), j.end(), "good.Update"), j.end());
    EXPECT_TRUE(capture.Contains("Update of bad threw: boom"));
}

TEST_F(Lifecycle, DisabledFromItsConstructor) {
    struct OffByDefault : Recorder {
        // Runs before Awake, so the behaviour awakes disabled and gets no OnEnable even though its
        // object is active.
        explicit OffByDefault(Journal* j) : Recorder(j, "off") { SetEnabled(false); }
    };
    Journal j;
    auto off = GameObject::Create("go")->AddComponent<OffByDefault>(&j);
    EXPECT_EQ(j, (Journal{"off.Awake"}));
    EXPECT_FALSE(off->IsActiveAndEnabled());
}

}  // namespace enginetest
