/*
 * Holds a queue of callbacks that threads fill under a mutex and that RunPending takes over in one
 * swap. One function-local state carries the queue and the main thread's id, which is atomic so
 * that IsCurrent needs no lock.
 */
#include "engine/core/main_thread.h"

#include <atomic>
#include <exception>

#include "engine/core/log.h"

namespace engine {

namespace {
struct State {
    std::mutex mutex;
    std::vector<std::function<void()>> pending;
    // Until MarkCurrent is called, the thread that first reaches S() counts as the main one.
    std::atomic<std::thread::id> mainId{std::this_thread::get_id()};
};
State& S() {
    static State s;
    return s;
}
}  // namespace

void MainThread::Post(std::function<void()> fn) {
    std::lock_guard lock(S().mutex);
    S().pending.push_back(std::move(fn));
}

size_t MainThread::RunPending() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(S().mutex);
        // The callbacks run after the lock is released, so one that calls Post neither deadlocks
        // on this non-recursive mutex nor changes the batch being walked.
        batch.swap(S().pending);
    }
    for (auto& fn : batch) {
        // One failing callback must not drop the rest of the batch or
        // unwind the frame loop.
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error("MainThread", "Posted callback threw: {}", e.what());
        } catch (...) {
            Log::Error("MainThread", "Posted callback threw");
        }
    }
    return batch.size();
}

void MainThread::MarkCurrent() { S().mainId.store(std::this_thread::get_id()); }
bool MainThread::IsCurrent() { return S().mainId.load() == std::this_thread::get_id(); }

void MainThread::Reset() {
    std::lock_guard lock(S().mutex);
    S().pending.clear();
}

}  // namespace engine
