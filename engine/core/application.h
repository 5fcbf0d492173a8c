#pragma once

// App-wide settings read by the run loop.

namespace engine {

class Application {
public:
    static constexpr int kDefaultFrameRate = 60;

    // Frames per second the real clock paces to; 0 or less runs unpaced.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);

    // Asks the run loop to stop after the current frame.
    static void Quit();
    static bool IsQuitRequested();
};

}  // namespace engine
