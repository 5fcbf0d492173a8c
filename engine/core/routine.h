#pragma once

// Routines: C++20 coroutines that run across frames.
//
// A routine is a function returning Routine that suspends with co_yield.
// What it yields says when it goes on:
//
//   co_yield NextFrame{};            // (or co_yield nullptr) the next frame
//   co_yield WaitForSeconds{1.5f};   // once that much game time has passed
//   co_yield handle;                 // a RoutineHandle: once that routine ends
//                                    // (the same step, if it ended before this
//                                    // routine's turn)
//   co_yield anything_else;          // the next frame; Current() holds it
//   co_return;                       // ends the routine
//
// Behaviour::StartCoroutine(routine) runs the body at once up to its first
// co_yield, then the engine resumes it in step 7 of later frames (never in
// the frame it yielded in). A routine belongs to its host behaviour and stops
// for good when the host's object is deactivated or destroyed, or on
// StopCoroutine; a stopped routine never counts as ended, so routines
// waiting for it wait on until they are stopped themselves.
//
// A Routine can also be stepped by hand, without the engine: MoveNext()
// runs to the next co_yield (false once the body has returned) and
// Current() is what it yielded, as a std::any (empty for NextFrame and
// nullptr). An exception escaping the body ends it and is rethrown by
// MoveNext; the engine logs it and stops the routine.
//
// NOTE: reference parameters and `this` must outlive the routine; a member
// routine of its host behaviour is safe, as it stops when the host goes. A
// lambda used as a routine must not capture: the captures live in the
// lambda object, not in the routine's frame. Pass values as parameters.

#include <any>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

// Resume in the next frame.
struct NextFrame {};

// Resume once `seconds` of game time (scaled by Time::TimeScale) passed.
struct WaitForSeconds {
    float seconds = 0.0f;
};

class Routine;

namespace detail {
struct RoutineTask;
struct Access;
}

// A routine started on a behaviour. Copyable; an empty handle belongs to
// no routine (StartCoroutine on an inactive object returns one).
class RoutineHandle {
public:
    RoutineHandle() = default;
    // Started and neither ended nor stopped.
    bool IsRunning() const;
    // The body returned (or threw: that counts as stopped, not ended).
    bool HasEnded() const;
    bool IsEmpty() const { return !mTask; }
    bool operator==(const RoutineHandle& o) const { return mTask == o.mTask; }

private:
    friend struct detail::Access;
    explicit RoutineHandle(std::shared_ptr<detail::RoutineTask> task) : mTask(std::move(task)) {}
    std::shared_ptr<detail::RoutineTask> mTask;
};

class Routine {
public:
    struct promise_type {
        std::any current;
        std::exception_ptr error;

        // Without a declared constructor g++ 12 tries to aggregate-initialise
        // the promise from a member coroutine's object and arguments.
        promise_type() = default;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        std::suspend_always yield_value(NextFrame) noexcept {
            current.reset();
            return {};
        }
        std::suspend_always yield_value(std::nullptr_t) noexcept {
            current.reset();
            return {};
        }
        // Start a nested routine with StartCoroutine and yield its handle.
        void yield_value(Routine&&) = delete;
        template <typename V>
        std::suspend_always yield_value(V&& value) {
            current = std::any(std::forward<V>(value));
            return {};
        }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : mHandle(std::exchange(o.mHandle, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Runs to the next co_yield. False when the body has returned (then and
    // after, Current() is empty). Rethrows what the body threw.
    bool MoveNext();
    const std::any& Current() const;
    // The body returned (or threw) or this Routine is empty.
    bool Done() const;
    bool IsEmpty() const { return !mHandle; }

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : mHandle(h) {}
    std::coroutine_handle<promise_type> mHandle;
};

}  // namespace engine
