#pragma once

// Holds a client's steps back so that the other clients are sent them at the
// pace the client made them, not the pace the network brought them. Moves
// that come in bunches would reach the others in bunches, and their replay
// shows a tank that stops, waits and then hurries.
//
// A step made at client time c is due at c + the least offset between
// arrival and client time seen lately + the spread of those offsets (most of
// the uplink's jitter), so a step that came late goes out at once and one
// that came early waits for the late ones it would have outrun.

#include <cstddef>
#include <deque>
#include <vector>

namespace server {

class StepPacer {
public:
    // An offset this far above the least one is not jitter: the client's
    // move clock stood (the tank stood) or the link stalled.
    static constexpr double kGapSeconds = 0.25;
    static constexpr double kWindowSeconds = 2.0;
    static constexpr double kMaxSpreadSeconds = 0.2;
    // Fewer samples than this since a gap keep the spread from before it.
    static constexpr std::size_t kSpreadSamples = 20;

    // A move made at `clientTime` (the client's move clock) arrived at
    // `arrival` (match seconds).
    void Observe(double arrival, double clientTime);
    // When a step made at `clientTime` is due (match seconds).
    double DueAt(double clientTime);
    // The jitter allowance: how much later than the least offset a step is due.
    double Spread();
    void Reset();

private:
    struct Sample {
        double mArrival;
        double mOffset;
    };
    void Update();

    std::deque<Sample> mWindow;
    std::vector<double> mScratch;
    double mLeast = 0.0;
    double mSpread = 0.0;
    bool mDirty = false;
};

}  // namespace server
