#pragma once

// The link's timing as the login controller's heartbeat measures it, for
// the battle code that reports it to the server: the local tank's shots
// carry it, so the server can judge them where the player saw them.
// Main thread only.

namespace world {

class LinkTiming {
public:
    // The latest heartbeat round trip, seconds.
    static void SetRoundTrip(float seconds);
    // 0 until the first echo.
    static float RoundTrip();
    // Back to no echo yet. For test fixtures.
    static void Reset();
};

}  // namespace world
