#pragma once

// Frame time, read by game code. Values change only at step 3 of a frame,
// from the delta the frame driver was given; nothing here reads a clock, so
// a test that steps frames itself controls time completely.
//
// Deltas are float seconds, absolute times double seconds.

#include <cstdint>

namespace engine {

class Time {
public:
    // Scaled delta of this frame; fixedDeltaTime while FixedUpdate runs.
    static float DeltaTime();
    static float UnscaledDeltaTime();
    // Scaled game time since the engine started (timers and WaitForSeconds
    // count in this).
    static double GameTime();
    // Unscaled time since start: the sum of the frames' real deltas.
    static double RealtimeSinceStartup();
    static float TimeScale();
    // 0 pauses game time (no fixed steps, timers wait); negative is clamped to 0.
    static void SetTimeScale(float scale);
    // Frames stepped so far; 1 during the first frame.
    static std::int64_t FrameCount();
    static float FixedDeltaTime();
    // A positive step length; the default is 0.02.
    static void SetFixedDeltaTime(float seconds);
    static bool InFixedTimeStep();
};

}  // namespace engine
