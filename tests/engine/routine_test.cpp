/*
 * Checks coroutines that behaviours run across frames. Starting one runs it at once to its first
 * yield, and each later frame resumes it unless the yielded value asks for a longer wait. The
 * tests write lines with frame numbers into a journal and compare the order, stepping the engine
 * by hand. A routine that runs to its end counts as ended, while one that is stopped, loses its
 * host or throws is neither running nor ended. The last tests drive a routine directly through
 * `MoveNext()` or use a member function as one.
 */
#include <stdexcept>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine_fixture.h"

namespace enginetest {

using namespace engine;

using enginetest::EngineTest;
using enginetest::Journal;
using enginetest::Steps;
using enginetest::MakeRecorder;
using enginetest::Recorder;

namespace {

Routine Waits(Journal* j, float seconds) {
    co_yield WaitForSeconds{seconds};
    j->push_back("waited@" + std::to_string(Time::FrameCount()));
}

Routine WaitsFor(Journal* j, RoutineHandle h) {
    co_yield h;
    j->push_back("saw end@" + std::to_string(Time::FrameCount()));
}

// Lives inside the coroutine, so its destructor shows when the coroutine's frame is freed, even
// for a loop that never finishes.
struct Guard {
    int* destroyed;
    ~Guard() { ++*destroyed; }
};

Routine Forever(int* destroyed, int* resumes) {
    Guard g{destroyed};
    for (;;) {
        // Counted before the yield, so the run made by `StartCoroutine` is included.
        ++*resumes;
        co_yield 42;  // any other value: next frame
    }
}

}  // namespace

using Routines = EngineTest;

TEST_F(Routines, RunToFirstYieldAtOnceThenOncePerFrame) {
    Journal j;
    auto r = MakeRecorder(j, "r");
    r->recordFrames = false;
    // Drops the lines written while the recorder was created, so only what follows is compared.
    j.clear();
    RoutineHandle h = r->StartCoroutine(Steps(&j, "s", 2));
    EXPECT_EQ(j, (Journal{"s0@0"}));
    EXPECT_TRUE(h.IsRunning());
    Frames(1);
    // The behaviour's own `Start` comes before the routine's resume within the first frame.
    EXPECT_EQ(j, (Journal{"s0@0", "r.Start", "s1@1"}));
    Frames(1);
    EXPECT_EQ(j.back(), "s end@2");
    EXPECT_TRUE(h.HasEnded());
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(Routines, StartedDuringAFrameResumesNoEarlierThanTheNext) {
    Journal j;
    auto r = MakeRecorder(j, "r");
    r->recordFrames = false;
    r->onUpdate = [&] {
        // The frame check makes each callback start one routine only, and each of them ends in
        // frame 2.
        if (Time::FrameCount() == 1) r->StartCoroutine(Steps(&j, "u", 1));
    };
    r->onLateUpdate = [&] {
        if (Time::FrameCount() == 1) r->StartCoroutine(Steps(&j, "l", 1));
    };
    Frames(2);
    EXPECT_EQ(j, (Journal{"r.Awake", "r.OnEnable", "r.Start", "u0@1", "l0@1", "u end@2", "l end@2"}));
}

TEST_F(Routines, WaitForSecondsCountsGameTime) {
    Journal j;
    auto r = MakeRecorder(j, "r");
    r->recordFrames = false;
    j.clear();
    r->StartCoroutine(Waits(&j, 0.1f));
    // Half speed turns each frame into 0.01 s of game time, so a wait of 0.1 s is still open after
    // nine frames and over in the tenth.
    Time::SetTimeScale(0.5f);
    Frames(9);  // 0.09 s of game time
    EXPECT_EQ(j, (Journal{"r.Start"}));
    Frames(1);
    EXPECT_EQ(j.back(), "waited@10");
}

TEST_F(Routines, WaitingForAHandleResumesAfterItEnds) {
    Journal j;
    auto r = MakeRecorder(j, "r");
    r->recordFrames = false;
    j.clear();
    // Started before its waiter, so it ends earlier in frame 2 and the waiter can resume in that
    // same frame.
    RoutineHandle child = r->StartCoroutine(Steps(&j, "c", 2));
    r->StartCoroutine(WaitsFor(&j, child));
    Frames(3);
    EXPECT_EQ(j, (Journal{"c0@0", "r.Start", "c1@1", "c end@2", "saw end@2"}))
        << "the waiter comes after the routine it waits for, so it sees the end in the same step";
}

TEST_F(Routines, DeactivationStopsForGoodAndWaitersNeverSeeTheEnd) {
    Journal j;
    auto host = MakeRecorder(j, "host");
    auto watcher = MakeRecorder(j, "watcher");
    host->recordFrames = watcher->recordFrames = false;
    RoutineHandle h = host->StartCoroutine(Steps(&j, "h", 3));
    watcher->StartCoroutine(WaitsFor(&j, h));
    Frames(1);
    host->GetGameObject().SetActive(false);
    EXPECT_FALSE(h.IsRunning());
    // Activating the object again must not revive the routine; the five frames that follow give it
    // the chance to show up.
    host->GetGameObject().SetActive(true);
    Frames(5);
    EXPECT_FALSE(h.HasEnded());
    for (const auto& line : j) {
        EXPECT_EQ(line.find("h end"), std::string::npos);
        EXPECT_EQ(line.find("saw end"), std::string::npos);
    }
    EXPECT_FALSE(host->StartCoroutine(Steps(&j, "x", 1)).IsEmpty()) << "active again: routines can start anew";
}

TEST_F(Routines, DestroyingTheHostStopsAndFreesTheRoutine) {
    Journal j;
    auto r = MakeRecorder(j, "r");
    int destroyed = 0, resumes = 0;
    RoutineHandle h = r->StartCoroutine(Forever(&destroyed, &resumes));
    Frames(2);
    // One run at the start and one in each of two frames make 3.
    EXPECT_EQ(resumes, 3);
    Object::Destroy(&r->GetGameObject());
    Frames(2);
    EXPECT_EQ(resumes, 3);
    EXPECT_EQ(destroyed, 1) << "the frame is gone though a handle is still held";
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(Routines, StopCoroutineAndStopAll) {
    Journal j;
    auto r = MakeRecorder(j, "r");
    int destroyed = 0, a = 0, b = 0;
    RoutineHandle ha = r->StartCoroutine(Forever(&destroyed, &a));
    r->StartCoroutine(Forever(&destroyed, &b));
    r->StopCoroutine(ha);
    Frames(2);
    // The stopped routine keeps only its first run, while the other adds one for each of two
    // frames.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    r->StopAllCoroutines();
    Frames(1);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(Routines, ARoutineMayStopItself) {
    Journal j;
    auto r = MakeRecorder(j, "r");
    RoutineHandle self;
    int after = 0;
    auto body = [](Behaviour* host, RoutineHandle* me, int* after) -> Routine {
        // The first yield is needed because the body already runs inside `StartCoroutine`, before
        // the returned handle has been stored in `self`. From the next frame on, `*me` is valid.
        co_yield NextFrame{};
        host->StopCoroutine(*me);
        // Stopping does not cut off the code being run; the routine continues to this yield and is
        // never resumed from it.
        co_yield NextFrame{};
        ++*after;
    };
    self = r->StartCoroutine(body(r.Get(), &self, &after));
    Frames(3);
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(self.IsRunning());
}

TEST_F(Routines, NotStartedOnAnInactiveObject) {
    Log::Capture capture;
    Journal j;
    auto r = MakeRecorder(j, "r");
    r->GetGameObject().SetActive(false);
    RoutineHandle h = r->StartCoroutine(Steps(&j, "s", 1));
    EXPECT_TRUE(h.IsEmpty());
    EXPECT_FALSE(h.IsRunning());
    // Refusal comes before the body runs, so not even its first step is recorded.
    EXPECT_EQ(std::count(j.begin(), j.end(), "s0@0"), 0);
    EXPECT_TRUE(capture.Contains("StartCoroutine on inactive object r"));
}

TEST_F(Routines, AThrowingRoutineIsLoggedAndCountsAsStopped) {
    Log::Capture capture;
    Journal j;
    auto r = MakeRecorder(j, "r");
    auto bad = []() -> Routine {
        co_yield NextFrame{};
        throw std::runtime_error("bad wait");
    };
    RoutineHandle h = r->StartCoroutine(bad());
    // The throw happens in the first of these frames, and the second shows that the engine keeps
    // stepping after it.
    Frames(2);
    EXPECT_TRUE(capture.Contains("Routine of r threw: bad wait"));
    EXPECT_FALSE(h.IsRunning());
    EXPECT_FALSE(h.HasEnded());
}

TEST(RoutineByHand, MoveNextAndCurrent) {
    auto body = []() -> Routine {
        co_yield 7;
        co_yield WaitForSeconds{2.0f};
        co_yield NextFrame{};
        co_yield std::string("text");
    };
    // Calling the body only creates the routine; no code in it runs until the first `MoveNext()`.
    Routine r = body();
    EXPECT_FALSE(r.Current().has_value()) << "nothing before the first MoveNext";
    ASSERT_TRUE(r.MoveNext());
    EXPECT_EQ(std::any_cast<int>(r.Current()), 7);
    ASSERT_TRUE(r.MoveNext());
    EXPECT_FLOAT_EQ(std::any_cast<WaitForSeconds>(r.Current()).seconds, 2.0f);
    ASSERT_TRUE(r.MoveNext());
    // `NextFrame` leaves no current value, while the other yields can be read back with their own
    // type.
    EXPECT_FALSE(r.Current().has_value());
    ASSERT_TRUE(r.MoveNext());
    EXPECT_EQ(std::any_cast<std::string>(r.Current()), "text");
    EXPECT_FALSE(r.MoveNext());
    EXPECT_TRUE(r.Done());
    EXPECT_FALSE(r.MoveNext());
}

TEST(RoutineByHand, ExceptionReachesTheCaller) {
    auto body = []() -> Routine {
        co_yield NextFrame{};
        throw std::runtime_error("inner");
    };
    Routine r = body();
    EXPECT_TRUE(r.MoveNext());
    // Driven by hand, the exception passes through `MoveNext()` to the caller, whereas the engine
    // catches and logs it for a hosted routine.
    EXPECT_THROW(r.MoveNext(), std::runtime_error);
    EXPECT_TRUE(r.Done());
}

namespace {
// A routine that is a member function of a behaviour, taking arguments.
class MemberRoutineHost : public engine::Behaviour {
public:
    int steps = 0;
    // The label is taken by value so that the coroutine keeps its own copy; a reference to the
    // caller's temporary would dangle after the first yield. The object itself is not copied and
    // must outlive the routine.
    engine::Routine Count(int times, std::string label) {
        for (int i = 0; i < times; ++i) {
            ++steps;
            co_yield engine::NextFrame{};
        }
        (void)label;
    }
};
}  // namespace

TEST(MemberRoutine, CompilesAndRuns) {
    // There is no fixture here, so the test resets the engine itself before and after.
    engine::Engine::Reset();
    auto go = engine::GameObject::Create("host");
    auto host = go->AddComponent<MemberRoutineHost>();
    host->StartCoroutine(host->Count(3, "x"));
    // The start gives the first step and two frames give the others. The remaining frames show
    // that the count stops at 3.
    for (int i = 0; i < 5; ++i) engine::Engine::Step(0.016);
    EXPECT_EQ(host->steps, 3);
    engine::Engine::Reset();
}

}  // namespace enginetest
