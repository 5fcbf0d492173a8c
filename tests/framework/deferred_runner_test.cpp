/*
 * Runs coroutines on one shared runner object that is made at the first start, outlives scene
 * loads and is destroyed by a clear. Starting a routine runs its first step at once; later steps
 * come with the frames, and the returned handle tells whether it has ended. The routines write
 * into a Journal stamped with the frame number, so an entry such as s1@1 shows both order and
 * time. Other routines wait by yielding the handle.
 */
#include <string>

#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "framework/deferred_runner.h"
#include "framework_fixture.h"

namespace frameworktest {

using namespace engine;

using enginetest::Journal;
using enginetest::Steps;
using framework::DeferredRunner;
using framework::DeferredRunnerHost;

namespace {

// Resumes once the routine behind the handle has ended and notes the frame. If that routine is
// stopped instead, the note is not written.
Routine WaitsFor(Journal* j, RoutineHandle h) {
    co_yield h;
    j->push_back("saw end@" + std::to_string(Time::FrameCount()));
}

// A plain host for routines that wait on the runner's.
class Waiter : public Behaviour {};

using Runner = frameworktest::FrameworkTest;

// Inactive hosts count too, so a second runner that was merely hidden would show up.
size_t RunnerCount() { return Object::FindObjectsOfType<DeferredRunnerHost>(FindInactive::Include).size(); }

}  // namespace

TEST_F(Runner, OneRunnerObjectUntilCleared) {
    Journal j;
    EXPECT_FALSE(DeferredRunner::RunnerObject());
    DeferredRunner::StartDeferred(Steps(&j, "a", 1));
    auto first = DeferredRunner::RunnerObject();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Name(), "DeferredRunner");
    EXPECT_EQ(first->SceneName(), "DontDestroyOnLoad");
    EXPECT_TRUE(DeferredRunner::RunnerInstance() == first->GetComponent<DeferredRunnerHost>());

    DeferredRunner::StartDeferred(Steps(&j, "b", 1));
    EXPECT_TRUE(DeferredRunner::RunnerObject() == first);
    EXPECT_EQ(RunnerCount(), 1u);

    DeferredRunner::ClearDeferred();
    // The reference is still held here but tests false right after the clear, with no frame in
    // between.
    EXPECT_FALSE(first);
    EXPECT_FALSE(DeferredRunner::RunnerObject());
    DeferredRunner::ClearDeferred();  // nothing to clear

    DeferredRunner::StartDeferred(Steps(&j, "c", 1));
    ASSERT_TRUE(DeferredRunner::RunnerObject());
    EXPECT_FALSE(DeferredRunner::RunnerObject() == first);
    EXPECT_EQ(RunnerCount(), 1u);
}

TEST_F(Runner, HandleEndsOnceTheRoutineHasEnded) {
    Journal j;
    auto waiter = GameObject::Create("waiter")->AddComponent<Waiter>();
    RoutineHandle h = DeferredRunner::StartDeferred(Steps(&j, "s", 2));
    EXPECT_EQ(j, (Journal{"s0@0"}));  // the first step runs at once
    waiter->StartCoroutine(WaitsFor(&j, h));
    // Two steps fill frames 0 and 1 and the end falls in frame 2. The handle follows one frame
    // later, in frame 3.
    Frames(2);
    EXPECT_EQ(j.back(), "s end@2");
    EXPECT_FALSE(h.HasEnded());  // the outer routine sees the end in the next frame
    Frames(1);
    EXPECT_TRUE(h.HasEnded());
    EXPECT_EQ(j.back(), "saw end@3");  // the waiter comes later in the same frame
}

TEST_F(Runner, RoutinesKeepRunningAcrossSceneLoads) {
    SceneManager::RegisterScene("UIBattle", [] { GameObject::Create("arena"); });
    Journal j;
    RoutineHandle h = DeferredRunner::StartDeferred(Steps(&j, "s", 3));
    SceneManager::LoadScene("UIBattle");
    // The last entry comes in frame 3 and the handle ends in frame 4, so five frames are enough.
    Frames(5);
    EXPECT_EQ(j.back(), "s end@3");
    EXPECT_TRUE(h.HasEnded());
    EXPECT_TRUE(DeferredRunner::RunnerObject());
}

TEST_F(Runner, ClearStopsWaitingRoutinesAndTheirWaitersNeverSeeAnEnd) {
    Journal j;
    auto waiter = GameObject::Create("waiter")->AddComponent<Waiter>();
    RoutineHandle h = DeferredRunner::StartDeferred(Steps(&j, "s", 3));
    RoutineHandle w = waiter->StartCoroutine(WaitsFor(&j, h));
    Frames(1);
    DeferredRunner::ClearDeferred();
    Frames(5);
    EXPECT_EQ(j, (Journal{"s0@0", "s1@1"}));
    // A stopped routine is neither running nor ended. Its waiter waits for the end and so stays
    // running; code that may clear the runner must not count on such a waiter going on.
    EXPECT_FALSE(h.HasEnded());
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(w.IsRunning());
}

TEST_F(Runner, ProcessWorkRunsOnTheGivenHost) {
    Journal j;
    auto host = GameObject::Create("host")->AddComponent<DeferredRunnerHost>();
    RoutineHandle h = host->ProcessWork(Steps(&j, "s", 1));
    // Work given to a host directly leaves the shared runner uncreated.
    EXPECT_FALSE(DeferredRunner::RunnerObject());
    host->GetGameObject().SetActive(false);  // stops both routines
    Frames(3);
    EXPECT_EQ(j, (Journal{"s0@0"}));
    EXPECT_FALSE(h.HasEnded());
}

}  // namespace frameworktest
