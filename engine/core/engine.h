#pragma once

// The frame driver and the home of all engine state.
//
// One frame (Engine::Step), in this order:
//   1. callbacks posted to the main thread (MainThread::RunPending)
//   2. pending scene loads
//   3. time advances; due fixed steps run (FixedUpdate, then FixedStep hooks)
//      then PreUpdate hooks (input)
//   4. Start of every behaviour not yet started (repeated while Starts
//      create new ones)
//   5. Update
//   6. due timers
//   7. due routines
//   8. LateUpdate, Draw hooks, EndOfFrame hooks, delayed destroys that came
//      due, and release of everything destroyed
//
// Everything (objects, scenes, time, timers, routines, registries, hooks)
// lives in one place that Reset() replaces, so each test starts clean.
// Main thread only.

#include <cstdint>
#include <functional>

#include "engine/core/clock.h"

namespace engine {

enum class FramePhase {
    FixedStep,   // after each fixed step's FixedUpdate (physics)
    PreUpdate,   // after time advanced, before Start/Update (input)
    Draw,        // after LateUpdate (frontend)
    EndOfFrame,  // after drawing, before destroyed objects are released
};

using HookId = std::uint64_t;

struct RunOptions {
    std::int64_t maxFrames = -1;   // stop after this many frames; -1: no limit
    double maxSeconds = -1.0;      // stop once RealtimeSinceStartup reaches it; < 0: no limit
    std::function<bool()> keepRunning = nullptr;  // checked before each frame when set
};

class Engine {
public:
    // Drops every object (without running callbacks), scene, timer, routine,
    // hook, scene registration and time value; marks the calling thread as
    // the main thread. Not callable inside a frame.
    static void Reset();

    // Runs one frame of `deltaSeconds` (real, unscaled) time.
    static void Step(double deltaSeconds);

    // Steps frames with deltas from `clock` until Application::Quit, a limit
    // of `options` or keepRunning returning false. Returns frames run.
    static std::int64_t Run(FrameClock& clock, const RunOptions& options = {});

    // Hooks run in the order added; a hook may add or remove hooks (changes
    // apply from the next phase run).
    static HookId AddHook(FramePhase phase, std::function<void()> fn);
    static void RemoveHook(HookId id);

    // A hook of an engine module (input, physics): it survives Reset and
    // runs before the phase's ordinary hooks. Registering the same key
    // again replaces the earlier function, so installing is idempotent; an
    // empty function removes the hook.
    static void SetModuleHook(const char* key, FramePhase phase, std::function<void()> fn);

    static bool InStep();
};

}  // namespace engine
