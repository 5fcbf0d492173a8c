#include "server/view_history.h"

#include "server/player.h"

#include <algorithm>
#include <limits>

namespace server {

void ViewHistory::RecordTick(double now, const std::vector<std::unique_ptr<Player>>& players) {
    TankSnapshot snap{now, {}};
    for (const auto& p : players) {
        if (p->mAlive) snap.mTanks.emplace_back(p->mHandle, p->mPos);
    }
    mTicks.push_back(std::move(snap));
    while (mTicks.size() > 1 && now - mTicks.front().mTime > mKeepSeconds) mTicks.pop_front();
    for (auto it = mPaths.begin(); it != mPaths.end();) {
        Path& path = it->second;
        // The last point older than the window stays: it is where the tank
        // was shown until the next one.
        while (path.size() > 1 && now - path[1].mTime > mKeepSeconds) path.pop_front();
        const int32_t handle = it->first;
        const bool present = std::any_of(players.begin(), players.end(), [handle](const auto& p) { return p->mHandle == handle; });
        if (!present && now - path.back().mTime > mKeepSeconds) it = mPaths.erase(it);
        else ++it;
    }
}

std::optional<glm::vec3> ViewHistory::ShownAt(int32_t handle, double time) const {
    const auto it = mPaths.find(handle);
    if (it == mPaths.end() || it->second.empty()) return std::nullopt;
    const Path& path = it->second;
    // The first point sent after `time`.
    const auto after = std::upper_bound(path.begin(), path.end(), time,
                                        [](double t, const PathPoint& p) { return t < p.mTime; });
    if (after == path.end()) return path.back().mPos;
    // Placed anew since: the tank shown then was gone, or not yet there.
    if (std::any_of(after, path.end(), [](const PathPoint& p) { return p.mJump; })) return std::nullopt;
    if (after == path.begin()) return path.front().mPos;
    const PathPoint& a = *(after - 1);
    const PathPoint& b = *after;
    const double span = b.mTime - a.mTime;
    const float f = span > 0.0 ? static_cast<float>((time - a.mTime) / span) : 1.0f;
    return a.mPos + (b.mPos - a.mPos) * f;
}

glm::vec3 ViewHistory::NearestOnPath(const Path& path, glm::vec3 to) {
    glm::vec3 best = path.front().mPos;
    float bestDistance = std::numeric_limits<float>::infinity();
    auto consider = [&](glm::vec3 q) {
        const float dx = q.x - to.x, dz = q.z - to.z;
        if (dx * dx + dz * dz < bestDistance) {
            bestDistance = dx * dx + dz * dz;
            best = q;
        }
    };
    consider(path.front().mPos);
    for (size_t i = 1; i < path.size(); ++i) {
        const glm::vec3 a = path[i - 1].mPos, b = path[i].mPos;
        const float abx = b.x - a.x, abz = b.z - a.z;
        const float length2 = abx * abx + abz * abz;
        if (path[i].mJump || !(length2 > 0.0f)) {
            consider(b);
            continue;
        }
        const float t = std::clamp(((to.x - a.x) * abx + (to.z - a.z) * abz) / length2, 0.0f, 1.0f);
        consider(a + (b - a) * t);
    }
    return best;
}

}  // namespace server
