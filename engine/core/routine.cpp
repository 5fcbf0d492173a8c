/*
 * Steps coroutine frames and schedules those started on behaviours. A Routine owns one coroutine
 * frame; StartCoroutine wraps it in a shared task, lists it in the engine state and runs it to its
 * first yield. RunRoutines later resumes the tasks whose wait is over, and Resume records the next
 * wait. Stopping only clears a task's running flag, and SweepRoutines then removes the task and
 * destroys its frame.
 */
#include "engine/core/routine.h"

#include "engine/core/engine_state.h"

namespace engine {

using detail::Access;
using detail::RoutineTask;
using detail::S;

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (mHandle) mHandle.destroy();
        // The source is left empty so that the frame has one owner and is destroyed once.
        mHandle = std::exchange(o.mHandle, {});
    }
    return *this;
}

Routine::~Routine() {
    if (mHandle) mHandle.destroy();
}

bool Routine::MoveNext() {
    TB_ASSERT(mHandle, "MoveNext on an empty Routine");
    if (mHandle.done()) return false;
    // Dropping the old value first keeps it from showing as Current() if the body reaches its end
    // without yielding again.
    mHandle.promise().current.reset();
    mHandle.resume();
    // The error is taken out of the promise, so it is thrown once; a further MoveNext finds the
    // body done and returns false.
    if (auto error = std::exchange(mHandle.promise().error, nullptr)) std::rethrow_exception(error);
    return !mHandle.done();
}

const std::any& Routine::Current() const {
    static const std::any kNothing;
    if (!mHandle || mHandle.done()) return kNothing;
    return mHandle.promise().current;
}

bool Routine::Done() const { return !mHandle || mHandle.done(); }

bool RoutineHandle::IsRunning() const { return mTask && mTask->running; }
bool RoutineHandle::HasEnded() const { return mTask && mTask->ended; }

namespace {

// Runs the task to its next co_yield and records what it waits for.
void Resume(RoutineTask& task) {
    auto& st = S();
    bool more = false;
    bool failed = false;
    // While this is set, SweepRoutines keeps the task even if it was stopped, because destroying a
    // coroutine frame that is still running is undefined behaviour.
    task.executing = true;
    try {
        more = task.routine.MoveNext();
    } catch (const std::exception& e) {
        failed = true;
        Log::Error("Engine", "Routine of {} threw: {}", task.host->Name(), e.what());
    } catch (...) {
        failed = true;
        Log::Error("Engine", "Routine of {} threw", task.host->Name());
    }
    task.executing = false;
    if (!task.running) return;  // stopped from inside its own body
    if (!more) {
        task.running = false;
        // A body that threw is stopped without counting as ended, so routines waiting on it are
        // not released.
        task.ended = !failed;
        return;
    }
    // RunRoutines needs a later frame than this one: a yield in frame 7 resumes in frame 8 at the
    // earliest.
    task.yieldFrame = st.frameCount;
    task.target.reset();
    const std::any& current = task.routine.Current();
    if (const auto* wait = std::any_cast<WaitForSeconds>(&current)) {
        task.wait = RoutineTask::Wait::Seconds;
        // Waiting 1.5 seconds from game time 10 gives a due time of 11.5.
        task.due = st.gameTime + wait->seconds;
    } else if (const auto* handle = std::any_cast<RoutineHandle>(&current); handle && !handle->IsEmpty()) {
        task.wait = RoutineTask::Wait::Handle;
        // The waiting task keeps its own pointer to the target, so the ended flag stays readable
        // after the target is swept from the list.
        task.target = Access::TaskOf(*handle);
    } else {
        // An empty handle also lands here, as it has no target whose end could be awaited.
        task.wait = RoutineTask::Wait::Frame;
    }
}

}  // namespace

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
    if (routine.IsEmpty() || IsDestroyed()) return {};
    if (!GetGameObject().ActiveInHierarchy()) {
        Log::Warning("Engine", "StartCoroutine on inactive object {}: not started", Name());
        return {};
    }
    auto task = std::make_shared<RoutineTask>();
    task->routine = std::move(routine);
    task->host = this;
    // The task is listed before its body runs, so a StopAllCoroutines call inside the body finds
    // it too.
    S().routines.push_back(task);
    Resume(*task);
    return Access::MakeHandle(task);
}

void Behaviour::StopCoroutine(const RoutineHandle& handle) {
    const auto& task = Access::TaskOf(handle);
    // A handle to a routine of another host is ignored.
    if (task && task->host == this) task->running = false;
}

void Behaviour::StopAllCoroutines() { detail::StopRoutines(*this); }

namespace detail {

void StopRoutines(Behaviour& b) {
    for (auto& t : S().routines) {
        if (t->host == &b) t->running = false;
    }
}

void RunRoutines() {
    auto& st = S();
    // A resumed body may start routines and so grow the vector, hence the index and the copied
    // pointer rather than iterators or references. Tasks added this way are reached by the loop
    // but skipped, since they yielded in the current frame or are already finished.
    for (size_t i = 0; i < st.routines.size(); ++i) {
        std::shared_ptr<RoutineTask> task = st.routines[i];
        if (!task->running || task->executing || task->yieldFrame >= st.frameCount) continue;
        bool due = false;
        switch (task->wait) {
            case RoutineTask::Wait::Frame: due = true; break;
            case RoutineTask::Wait::Seconds: due = st.gameTime + kTimeEpsilon >= task->due; break;
            // A target earlier in the list that ends in this pass releases the waiter in the same
            // pass; one later in the list releases it in the next frame.
            case RoutineTask::Wait::Handle: due = task->target->ended; break;
        }
        if (due) Resume(*task);
    }
    SweepRoutines();
}

void SweepRoutines() {
    // The frame goes now, not when the last handle does: its locals may
    // point at the host.
    std::erase_if(S().routines, [](const auto& t) {
        if (t->running || t->executing) return false;
        t->routine = Routine();
        return true;
    });
}

}  // namespace detail

}  // namespace engine
