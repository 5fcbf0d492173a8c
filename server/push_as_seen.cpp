#include "server/push_as_seen.h"

#include "rules/push_out_rule.h"
#include "server/game_rules.h"
#include "server/player.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace server {

std::optional<glm::vec3> ResolvePushAsSeen(const ViewHistory& history, std::span<const Shape> obstacles,
                                           const std::vector<std::unique_ptr<Player>>& players, const Player& player,
                                           glm::vec3 from, float speed, float theta, float duration, glm::vec3 claimed,
                                           float within) {
    // The client pushes out of other tanks where it shows them, somewhere on
    // the path it was sent, a little in the past. The server looks for the
    // place on that path from which the client's result is the push-out, and
    // resolves the move there.
    const glm::vec3 moved = from + MoveDirection(theta) * (speed * duration);
    const float contact = 2.0f * kTankRadius;
    auto flat = [](glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); };
    std::optional<glm::vec3> best;
    float bestOff = within;
    auto consider = [&](glm::vec3 result) {
        const float off = glm::length(result - claimed);
        if (off <= bestOff) {
            bestOff = off;
            best = result;
        }
    };

    thread_local std::vector<const ViewHistory::Path*> near;
    near.clear();
    bool eachWasClear = true;  // every tank near now was out of contact at some point of its path
    for (const auto& [handle, path] : history.Paths()) {
        if (handle == player.mHandle || path.empty()) continue;
        if (flat(ViewHistory::NearestOnPath(path, moved), moved) > contact + kPositionTolerance) continue;
        near.push_back(&path);
        eachWasClear = eachWasClear && std::any_of(path.begin(), path.end(), [&](const ViewHistory::PathPoint& q) {
            return flat(q.mPos, moved) > contact;
        });
    }
    if (!near.empty()) {
        const glm::vec3 clear = PushOut(moved, kTankRadius, obstacles, {});
        // The client did not show a tank in the way yet.
        if (eachWasClear) consider(clear);
        // One tank pushed it: that tank's centre is where the push says, and
        // the client showed it at the nearest point of its path.
        const rules::PushSources sources = rules::TankCentresPushing(clear, claimed, kTankRadius);
        for (const ViewHistory::Path* path : near) {
            for (int i = 0; i < sources.mCount; ++i) {
                const glm::vec3 tank[1] = {ViewHistory::NearestOnPath(*path, sources.mCentres[i])};
                consider(PushOut(moved, kTankRadius, obstacles, tank));
            }
        }
    }
    if (best && bestOff <= kExactResult) return best;

    // Not found that way: the client may have met the tank before a shape it
    // also touches (the shape's push then moves the point the tank's push
    // starts from), or a slight difference of where the move starts turns
    // the direction of a small push. Search each near path for the place that
    // explains the result: the off-by changes no faster than twice the
    // tank's place, so only segments that start or end near enough are
    // narrowed down.
    if (!near.empty()) {
        const bool shapes = PushOut(moved, kTankRadius, obstacles, {}) != moved;
        for (const ViewHistory::Path* path : near) {
            for (const PushOrder order : {PushOrder::ShapesFirst, PushOrder::TanksFirst}) {
                if (order == PushOrder::TanksFirst && !shapes) continue;
                auto pushedFrom = [&](glm::vec3 tank) {
                    const glm::vec3 tanks[1] = {tank};
                    return PushOut(moved, kTankRadius, obstacles, tanks, order);
                };
                auto offAt = [&](glm::vec3 tank) { return glm::length(pushedFrom(tank) - claimed); };
                float previousOff = offAt(path->front().mPos);
                consider(pushedFrom(path->front().mPos));
                for (size_t i = 1; i < path->size(); ++i) {
                    const glm::vec3 a = (*path)[i - 1].mPos, b = (*path)[i].mPos;
                    const float endOff = offAt(b);
                    const float startOff = previousOff;
                    previousOff = endOff;
                    consider(pushedFrom(b));
                    if ((*path)[i].mJump || std::min(startOff, endOff) > 2.0f * glm::length(b - a) + bestOff) continue;
                    float lo = 0.0f, hi = 1.0f;
                    for (int k = 0; k < 24; ++k) {
                        const float m1 = lo + (hi - lo) / 3.0f, m2 = hi - (hi - lo) / 3.0f;
                        if (offAt(a + (b - a) * m1) <= offAt(a + (b - a) * m2)) hi = m2;
                        else lo = m1;
                    }
                    consider(pushedFrom(a + (b - a) * ((lo + hi) * 0.5f)));
                }
            }
        }
        if (best && bestOff <= kExactResult) return best;
    }

    // Pushed by several tanks at once: the moments of the tick history.
    const float reach = 2.0f * kTankRadius + kMoveSpeed * static_cast<float>(kViewHistorySeconds) + kPositionTolerance;
    const bool nearTank = std::any_of(players.begin(), players.end(), [&](const auto& p) {
        return p.get() != &player && glm::length(p->mPos - moved) <= reach;
    });
    if (!nearTank || history.Ticks().empty()) return best;
    std::vector<glm::vec3> tanks;
    for (size_t i = history.Ticks().size(); i-- > 0;) {
        const ViewHistory::TankSnapshot& newer = history.Ticks()[i];
        const ViewHistory::TankSnapshot* older = i > 0 ? &history.Ticks()[i - 1] : nullptr;
        // Between two ticks the client shows a tank part of the way along.
        for (int k = 0; k < (older ? kViewSubsteps : 1); ++k) {
            const float f = static_cast<float>(k) / static_cast<float>(kViewSubsteps);
            tanks.clear();
            for (const auto& [handle, pos] : newer.mTanks) {
                if (handle == player.mHandle) continue;
                glm::vec3 at = pos;
                if (older) {
                    for (const auto& [h, p] : older->mTanks) {
                        if (h == handle) at = pos + (p - pos) * f;
                    }
                }
                tanks.push_back(at);
            }
            consider(PushOut(moved, kTankRadius, obstacles, tanks));
        }
    }
    return best;
}


}  // namespace server
