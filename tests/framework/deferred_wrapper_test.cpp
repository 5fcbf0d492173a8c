/*
 * Drives a routine through a wrapper that passes on what the routine yields and reports the
 * outcome to a callback as a record of a result and an optional error text. A plain end gives the
 * default result, a yielded record of the wrapper's own type gives that record and stops the
 * routine, and an exception gives its message. Most cases run under DeferredRunner, where the
 * first step happens inside StartDeferred and the rest in Frames; some advance the wrapper by hand
 * with MoveNext. The fixture's members collect the records and the journal.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "framework/deferred_runner.h"
#include "framework/deferred_wrapper.h"
#include "framework_fixture.h"

namespace frameworktest {

using namespace engine;

using enginetest::Journal;
using framework::DeferredRunner;

namespace {

using Wrapper = framework::DeferredWrapper<int>;
using Result = Wrapper::DeferredResult;

std::string At() { return "@" + std::to_string(Time::FrameCount()); }

Routine Steps(Journal* j, int n) {
    for (int i = 0; i < n; ++i) {
        j->push_back("step" + std::to_string(i) + At());
        co_yield NextFrame{};
    }
}

// The yielded record ends a wrapper for int. A wrapper for another type takes it as an ordinary
// value and runs on into the second half.
Routine HandsBack(Journal* j) {
    j->push_back("before");
    co_yield Result{7, {}};
    j->push_back("after");  // must never run
    co_yield NextFrame{};
}

Routine ThrowsOnThirdStep(Journal* j) {
    j->push_back("1");
    co_yield NextFrame{};
    j->push_back("2");
    // A bare int is not a record, so even the int wrapper must treat it as a plain value and go on
    // to the throw.
    co_yield 5;
    j->push_back("3");
    throw std::runtime_error("socket closed");
}

Routine Delays(Journal* j) {
    j->push_back("start" + At());
    co_yield WaitForSeconds{0.5f};
    j->push_back("after delay" + At());
    co_yield WaitForSeconds{0.1f};
    j->push_back("end" + At());
}

Routine Inner(Journal* j) {
    co_yield WaitForSeconds{0.3f};
    j->push_back("inner end" + At());
}

// The inner routine has its own runner handle, which ends one frame after the routine itself; this
// one resumes a frame after that. Hence the inner end in frame 3 and the outer entry in frame 5.
Routine WaitsOnInner(Journal* j) {
    RoutineHandle h = DeferredRunner::StartDeferred(Inner(j));
    co_yield h;
    j->push_back("outer saw end" + At());
}

class Wrapped : public frameworktest::FrameworkTest {
protected:
    // Keeps every record, so the tests can check the number of calls as well as the content. The
    // callback holds this and is valid only while the fixture lives.
    Wrapper::DeferredFinProc Collect() {
        return [this](Result retObj) { mResults.push_back(retObj); };
    }
    std::vector<Result> mResults;
    Journal mJournal;
};

}  // namespace

TEST_F(Wrapped, PlainEndReportsAnEmptyRecordOnce) {
    RoutineHandle h = DeferredRunner::StartDeferred(Wrapper::wrapperRoutine(Steps(&mJournal, 2), Collect()));
    // The steps take frames 0 and 1, so the routine is still waiting here; its end and the
    // callback come in frame 2.
    Frames(1);
    EXPECT_TRUE(mResults.empty());
    Frames(1);
    ASSERT_EQ(mResults.size(), 1u);
    // A plain end looks the same as a handed-back 0 without a message; the callback can't tell
    // them apart.
    EXPECT_EQ(mResults[0].result, 0);
    EXPECT_FALSE(mResults[0].strErrMsg.has_value());
    Frames(3);
    EXPECT_EQ(mResults.size(), 1u);
    EXPECT_TRUE(h.HasEnded());
    EXPECT_EQ(mJournal, (Journal{"step0@0", "step1@1"}));
}

TEST_F(Wrapped, AHandedBackResultEndsTheWrapperWithoutAdvancingAgain) {
    DeferredRunner::StartDeferred(framework::DeferredWrapper<int>::wrapperRoutine(HandsBack(&mJournal), Collect()));
    ASSERT_EQ(mResults.size(), 1u);  // in the first step
    EXPECT_EQ(mResults[0].result, 7);
    EXPECT_FALSE(mResults[0].strErrMsg);
    Frames(3);
    EXPECT_EQ(mJournal, (Journal{"before"}));
    EXPECT_EQ(mResults.size(), 1u);
}

TEST_F(Wrapped, AResultOfAnotherTypeIsJustAYieldedValue) {
    // The match is by exact type: a record for int is not converted, so its 7 is lost and the one
    // record here comes from the plain end.
    std::vector<framework::DeferredWrapper<long>::DeferredResult> other;
    DeferredRunner::StartDeferred(framework::DeferredWrapper<long>::wrapperRoutine(
        HandsBack(&mJournal), [&](framework::DeferredWrapper<long>::DeferredResult r) { other.push_back(r); }));
    EXPECT_TRUE(other.empty());
    Frames(3);
    EXPECT_EQ(mJournal, (Journal{"before", "after"}));
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].result, 0);
}

TEST_F(Wrapped, AnExceptionOnTheThirdStepReachesTheCallbackOnce) {
    Log::Capture log;
    RoutineHandle h =
        DeferredRunner::StartDeferred(Wrapper::wrapperRoutine(ThrowsOnThirdStep(&mJournal), Collect()));
    // More frames than the three steps need, so that a second callback would show and the handle
    // has time to end.
    Frames(4);
    EXPECT_EQ(mJournal, (Journal{"1", "2", "3"}));
    ASSERT_EQ(mResults.size(), 1u);
    EXPECT_EQ(mResults[0].strErrMsg, "socket closed");
    EXPECT_EQ(mResults[0].result, 0);
    // The log line names the exception's type, while the record carries the message alone.
    EXPECT_EQ(log.Count("Coroutine Exceprion:std::runtime_error: socket closed"), 1u);
    EXPECT_EQ(log.Sink().Lines().size(), 1u);  // the engine saw no failure
    EXPECT_TRUE(h.HasEnded());
}

TEST_F(Wrapped, WithoutACallbackAnExceptionIsSwallowedSilently) {
    Log::Capture log;
    // Without a callback the log line is left out as well. The routine still ends, so those who
    // wait on its handle go on.
    RoutineHandle h = DeferredRunner::StartDeferred(Wrapper::wrapperRoutine(ThrowsOnThirdStep(&mJournal), nullptr));
    Frames(4);
    EXPECT_EQ(mJournal, (Journal{"1", "2", "3"}));
    EXPECT_TRUE(log.Sink().Lines().empty());
    EXPECT_TRUE(h.HasEnded());
}

TEST_F(Wrapped, WaitsExactlyAsTheWrappedRoutineAsks) {
    // Frames of 0.1 s: the same routine run bare and wrapped keeps the same times.
    Journal bare;
    DeferredRunner::StartDeferred(Delays(&bare));
    DeferredRunner::StartDeferred(Wrapper::wrapperRoutine(Delays(&mJournal), Collect()));
    Frames(10, 0.1);
    EXPECT_EQ(bare.back(), "end@6");
    // The entries carry frame numbers, so equality proves that the wrapper adds no frame to either
    // wait.
    EXPECT_EQ(mJournal, bare);
    EXPECT_EQ(mResults.size(), 1u);
}

TEST_F(Wrapped, WaitsForARoutineHandleTheWrappedRoutineYields) {
    DeferredRunner::StartDeferred(Wrapper::wrapperRoutine(WaitsOnInner(&mJournal), Collect()));
    Frames(10, 0.1);
    EXPECT_EQ(mJournal, (Journal{"inner end@3", "outer saw end@5"}));
    EXPECT_EQ(mResults.size(), 1u);
}

TEST_F(Wrapped, SteppedByHandItYieldsTheWrappedValues) {
    // No engine runs here and no time passes: the waits are just values that MoveNext hands out,
    // 0.5 s and then 0.1 s. The third call reaches the end, reports and returns false.
    Routine w = Wrapper::wrapperRoutine(Delays(&mJournal), Collect());
    ASSERT_TRUE(w.MoveNext());
    // The pointer form of any_cast gives null on another type, so this shows that the wait comes
    // through unwrapped. The pointer looks into the current value and is read before the next
    // MoveNext.
    const auto* wait = std::any_cast<WaitForSeconds>(&w.Current());
    ASSERT_NE(wait, nullptr);
    EXPECT_FLOAT_EQ(wait->seconds, 0.5f);
    ASSERT_TRUE(w.MoveNext());
    EXPECT_FALSE(w.MoveNext());
    EXPECT_EQ(mResults.size(), 1u);
}

TEST_F(Wrapped, ACallbackThatThrowsIsNotCalledAgain) {
    int calls = 0;
    Log::Capture log;
    // The callback's own exception must leave the wrapper. Handled like one from the routine, it
    // would be logged as such and call the callback a second time.
    RoutineHandle h = DeferredRunner::StartDeferred(Wrapper::wrapperRoutine(Steps(&mJournal, 1), [&](Result) {
        ++calls;
        throw std::logic_error("callback broke");
    }));
    Frames(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.Count("Coroutine Exceprion"), 0u);
    EXPECT_EQ(log.Count("callback broke"), 1u);  // the engine reports it
    // The exception cut the wrapper short, so the handle does not count as ended.
    EXPECT_FALSE(h.HasEnded());
}

TEST_F(Wrapped, AnEmptyRoutineCountsAsEnded) {
    // A default-made Routine has no body to run; the wrapper reports a plain end in the first
    // step.
    Routine w = Wrapper::wrapperRoutine(Routine(), Collect());
    EXPECT_FALSE(w.MoveNext());
    EXPECT_EQ(mResults.size(), 1u);
}

}  // namespace frameworktest
