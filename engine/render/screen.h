#pragma once

// The screen the cameras draw on: its size in pixels, and a notification
// when that size changes. The frontend sets the window's drawable size;
// the headless mode sets its virtual screen (1136 x 640 unless told).
// Main thread only.

#include "engine/core/event.h"

namespace engine {

class Screen {
public:
    static constexpr int kDefaultWidth = 1136;
    static constexpr int kDefaultHeight = 640;

    static int Width();
    static int Height();
    // Width / height.
    static float Aspect();

    // Sets the size and, when it differs from the current one, raises
    // SizeChanged with the new width and height before returning. Sizes
    // below 1 pixel are raised to 1, so aspect ratios stay finite.
    static void SetSize(int width, int height);

    // Raised after the size changed, with (width, height).
    static Event<int, int>& SizeChanged();

    // Back to the default size, without notifying; drops no subscribers.
    // For test fixtures.
    static void Reset();
};

}  // namespace engine
