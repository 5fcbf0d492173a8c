/*
 * Steps the engine frame by frame and pins the order of work inside a frame, the time values that
 * come out of it and the ways a run ends. The order checks read a Journal, a list of strings that
 * behaviours, hooks, timers and routines append to, so the order of entries is the order of calls.
 * Engine, Time, MainThread and SceneManager are driven through static calls, so what one line sets
 * acts on the frames stepped after it.
 */
#include <stdexcept>
#include <thread>

#include "engine/core/log.h"

#include "engine/core/application.h"
#include "engine/core/main_thread.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine_fixture.h"

namespace enginetest {

using namespace engine;

using enginetest::EngineTest;
using enginetest::Journal;
using enginetest::MakeRecorder;
using enginetest::Recorder;

namespace {

// Yields before its first push, so an entry marks a resume and not the call to StartCoroutine.
Routine Resumes(Journal* j) {
    for (;;) {
        co_yield NextFrame{};
        j->push_back("routine");
    }
}

}  // namespace

using Frame = EngineTest;

TEST_F(Frame, RunsItsStepsInOrder) {
    Journal j;
    auto r = MakeRecorder(j, "r");
    Frames(1);  // started
    SceneManager::RegisterScene("Extra", [&] { j.push_back("scene built"); });
    SceneManager::LoadScene("Extra", LoadSceneMode::Additive);
    MainThread::Post([&] { j.push_back("posted"); });
    Engine::AddHook(FramePhase::FixedStep, [&] { j.push_back("physics"); });
    Engine::AddHook(FramePhase::PreUpdate, [&] { j.push_back("input"); });
    Engine::AddHook(FramePhase::Draw, [&] { j.push_back("draw"); });
    Engine::AddHook(FramePhase::EndOfFrame, [&] { j.push_back("end"); });
    r->InvokeRepeating("timer", 0, 1, [&] { j.push_back("timer"); });
    r->StartCoroutine(Resumes(&j));
    // Created after the frame that started r, so its Start is still pending in the frame under
    // test: it misses FixedUpdate, which comes before Start, but gets Update and LateUpdate.
    auto late = MakeRecorder(j, "late");
    j.clear();
    Frames(1);
    EXPECT_EQ(j, (Journal{"posted", "scene built", "r.FixedUpdate", "physics", "input", "late.Start", "r.Update",
                          "late.Update", "timer", "routine", "r.LateUpdate", "late.LateUpdate", "draw", "end"}));
}

TEST_F(Frame, TimeValuesAdvanceFromTheGivenDelta) {
    EXPECT_EQ(Time::FrameCount(), 0);
    Engine::Step(0.05);
    EXPECT_EQ(Time::FrameCount(), 1);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.05f);
    Time::SetTimeScale(0.5f);
    // Game time grows by 0.1 * 0.5 = 0.05 to 0.1, while real time grows by the full 0.1 to 0.15.
    // The fixed step length is not scaled.
    Engine::Step(0.1);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.1f);
    EXPECT_DOUBLE_EQ(Time::GameTime(), 0.1);
    EXPECT_DOUBLE_EQ(Time::RealtimeSinceStartup(), 0.15000000000000002);
    EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f);
    // A negative scale is stored as 0, so time can stop but not run backwards.
    Time::SetTimeScale(-3.0f);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
}

TEST_F(Frame, FixedStepsThatFellDueRun) {
    struct Physics : Behaviour {
        int steps = 0;
        float seenDelta = 0;
        void FixedUpdate() override {
            ++steps;
            seenDelta = Time::DeltaTime();
            EXPECT_TRUE(Time::InFixedTimeStep());
        }
    };
    auto p = GameObject::Create("p")->AddComponent<Physics>();
    // A fixed step reaches only a started behaviour, hence a first frame too short to make one
    // fall due.
    Frames(1, 0.001);  // start; no step due
    EXPECT_EQ(p->steps, 0);
    Frames(1, 0.05);  // 0.051 s: two steps
    EXPECT_EQ(p->steps, 2);
    EXPECT_FLOAT_EQ(p->seenDelta, 0.02f);
    Frames(1, 0.009);  // 0.060: the third
    EXPECT_EQ(p->steps, 3);
    // Left-over time carries between frames: 1.7267 s / 0.02 = 86.3, so 86 steps in all, 83 of
    // them new.
    Frames(100, 1.0 / 60.0);
    EXPECT_EQ(p->steps, 3 + 83);  // 0.06 + 1.6667 s
    EXPECT_FALSE(Time::InFixedTimeStep());
}

TEST_F(Frame, HooksCanBeRemoved) {
    int calls = 0;
    HookId id = Engine::AddHook(FramePhase::Draw, [&] { ++calls; });
    Frames(2);
    Engine::RemoveHook(id);
    Frames(2);
    EXPECT_EQ(calls, 2);
}

TEST_F(Frame, PostedFromAnotherThreadRunsAtTheNextFrame) {
    int ran = 0;
    // Post only queues the callback. The join makes sure it is queued before the checks, so the 0
    // below shows that it waits for a frame.
    std::thread t([&] { MainThread::Post([&] { ++ran; }); });
    t.join();
    EXPECT_EQ(ran, 0);
    Frames(1);
    EXPECT_EQ(ran, 1);
}

TEST_F(Frame, RunLoopStopsOnLimitsAndQuit) {
    // Eighths of a second add up without rounding, so 5 frames give 0.625 s and 3 more meet the 1
    // s limit exactly.
    FixedClock clock(0.125);
    EXPECT_EQ(Engine::Run(clock, {.maxFrames = 5}), 5);
    EXPECT_EQ(Time::FrameCount(), 5);
    EXPECT_EQ(Engine::Run(clock, {.maxSeconds = 1.0}), 3) << "stops when real time since start reaches 1 s";
    // Run returns the frames of its own call, not the total: 8 have passed, so 2 bring the count
    // to 10.
    EXPECT_EQ(Engine::Run(clock, {.keepRunning = [] { return Time::FrameCount() < 10; }}), 2);
    int frames = 0;
    Engine::AddHook(FramePhase::EndOfFrame, [&] {
        if (++frames == 3) Application::Quit();
    });
    EXPECT_EQ(Engine::Run(clock), 3);
}

TEST_F(Frame, RealClockGivesBoundedPositiveDeltas) {
    Application::SetTargetFrameRate(1000);
    RealClock clock;
    EXPECT_DOUBLE_EQ(clock.NextFrame(), 0.001);
    for (int i = 0; i < 3; ++i) {
        const double dt = clock.NextFrame();
        EXPECT_GT(dt, 0.0);
        EXPECT_LE(dt, RealClock::kMaxDelta);
    }
    EXPECT_EQ(Application::kDefaultFrameRate, 60);
}

TEST_F(Frame, ResetGivesACleanEngine) {
    Journal j;
    auto r = MakeRecorder(j, "r");
    SceneManager::RegisterScene("S", [] {});
    Time::SetTimeScale(2.0f);
    Application::SetTargetFrameRate(30);
    Frames(3);
    // Drops the objects without OnDisable or OnDestroy, so the last journal entry is still from
    // the third frame.
    Engine::Reset();
    EXPECT_FALSE(r);
    EXPECT_FALSE(GameObject::Find("r"));
    EXPECT_FALSE(SceneManager::IsRegistered("S"));
    EXPECT_EQ(Time::FrameCount(), 0);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_EQ(Application::TargetFrameRate(), 60);
    EXPECT_EQ(j.back(), "r.LateUpdate") << "Reset runs no callbacks";
}

TEST_F(Frame, AThrowingPostedCallbackIsLoggedAndTheRestRun) {
    Log::Capture capture;
    int ran = 0;
    // Posted first, so an exception that escaped here would keep the second callback from running.
    MainThread::Post([] { throw std::runtime_error("posted failure"); });
    MainThread::Post([&] { ++ran; });
    Frames(1);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(capture.Contains("posted failure"));
    Frames(1);  // the frame loop is still usable
}

TEST_F(Frame, ModuleHooksSurviveResetAndReplaceByKey) {
    int first = 0, second = 0;
    Engine::SetModuleHook("test-module", FramePhase::PreUpdate, [&] { ++first; });
    // Same key and phase, so it takes the place of the first hook. It fires once before Reset and
    // once after, which gives 2.
    Engine::SetModuleHook("test-module", FramePhase::PreUpdate, [&] { ++second; });
    Engine::Step(0.016);
    Engine::Reset();
    Engine::Step(0.016);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2);
    // The hook outlives Reset and holds a reference to a local, so it has to be replaced before
    // the test returns.
    Engine::SetModuleHook("test-module", FramePhase::PreUpdate, nullptr);
}

}  // namespace enginetest
