#pragma once

// Hands work from other threads to the main thread. The frame loop runs
// what was posted at the start of each frame, in posting order.

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class MainThread {
public:
    static void Post(std::function<void()> fn);
    // Runs everything posted so far; callbacks posted while running wait
    // for the next call. A callback that throws is logged and the rest run.
    // Returns how many ran.
    static size_t RunPending();
    // The thread that called MarkCurrent (the frame loop's) is the main thread.
    static void MarkCurrent();
    static bool IsCurrent();
    // Drops everything posted. For test fixtures.
    static void Reset();
};

}  // namespace engine
