#pragma once

// What the players of a match were shown of the tanks, a little into the
// past: each tank's path as the others were sent it, and where the tanks
// stood after each recent tick.
//
// A client shows another tank somewhere on the path it was sent, moving
// straight between the points, a little behind: the server looks here when
// it judges a move that pushed out of a tank where its client showed it, or
// a shell fired at a tank where its shooter saw it.

#include <glm/vec3.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace server {

struct Player;

class ViewHistory {
public:
    // A point of a tank's path: a replicated step's end, stamped with the
    // match time it was sent at.
    struct PathPoint {
        double mTime = 0.0;
        glm::vec3 mPos{0.0f};
        bool mJump = false;  // placed there (join, revive), not driven from the point before
    };
    using Path = std::deque<PathPoint>;

    // Where the tanks stood after a tick.
    struct TankSnapshot {
        double mTime = 0.0;
        std::vector<std::pair<int32_t, glm::vec3>> mTanks;
    };

    // How far back both go.
    explicit ViewHistory(double keepSeconds) : mKeepSeconds(keepSeconds) {}

    // The tank was put at `pos` (joined, came back): the others see it jump there.
    void Placed(int32_t handle, double now, glm::vec3 pos) { mPaths[handle].push_back({now, pos, true}); }
    // A step of the tank ending at `pos` went out to the others.
    void Sent(int32_t handle, double now, glm::vec3 pos) { mPaths[handle].push_back({now, pos, false}); }
    // After a tick: the living tanks' places, and what is now too old is
    // dropped (the paths of tanks that left, once nobody can still be shown them).
    void RecordTick(double now, const std::vector<std::unique_ptr<Player>>& players);

    const std::map<int32_t, Path>& Paths() const { return mPaths; }
    const std::deque<TankSnapshot>& Ticks() const { return mTicks; }

    // Where the others were shown the tank as of `time` (match seconds): on
    // its path, straight between the points either side; the newest point
    // after it, the oldest kept before it. Empty when the tank has no path,
    // or was placed anew after `time` (it was not there to be seen).
    std::optional<glm::vec3> ShownAt(int32_t handle, double time) const;

    // The point of `path` nearest to `to` in the ground plane.
    static glm::vec3 NearestOnPath(const Path& path, glm::vec3 to);

private:
    double mKeepSeconds;
    std::map<int32_t, Path> mPaths;
    std::deque<TankSnapshot> mTicks;
};

}  // namespace server
