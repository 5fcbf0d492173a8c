/*
 * Turns replicated items into checked moves and plays them back as poses. FromItem does the
 * checking, Add queues the result, and Step, called once a frame, spends scaled frame time on the
 * current move and then on the queued ones. mQueuedSeconds covers the queue without the current
 * move, so Add, Step and ClearQueue must change it together with mQueue.
 */
#include "movement/remote_replay.h"

#include <algorithm>
#include <cmath>

#include "engine/math/scalar.h"

namespace movement {

std::optional<RemoteReplay::Move> RemoteReplay::FromItem(const GSProto::ReplicateMoveItem& item, Refusal* why) {
    auto refuse = [why](Refusal r) {
        if (why) *why = r;
        return std::nullopt;
    };
    if (!item.has_pos()) return refuse(Refusal::NoPosition);
    const GSProto::PBVector3& p = item.pos();
    for (float v : {p.x(), p.y(), p.z(), item.deltatime(), item.rotation(), item.shootrotation()}) {
        // Must come before the clamp below, which would let a NaN duration through unchanged.
        if (!std::isfinite(v)) return refuse(Refusal::NotFinite);
    }
    if (why) *why = Refusal::None;
    return Move{.pos = {p.x(), p.y(), p.z()},
                .deltaTime = std::clamp(item.deltatime(), 0.0f, kMaxMoveSeconds),
                .rotation = item.rotation(),
                .shootRotation = item.shootrotation()};
}

float RemoteReplay::CatchUpRate(float queuedSeconds) {
    if (queuedSeconds > 1.0f) return 4.0f;
    if (queuedSeconds > 0.5f) return 3.0f;
    if (queuedSeconds > 0.1f) return 2.0f;
    // A little faster while more than a server tick waits, or the lag a
    // stall left behind would never drain while moves keep coming.
    if (queuedSeconds > kServerTickSeconds) return kDrainRate;
    return 1.0f;
}

float RemoteReplay::QueuedSeconds() const { return static_cast<float>(std::max(mQueuedSeconds, 0.0)); }

bool RemoteReplay::Add(const Move& move) {
    mQueue.push_back(move);
    mQueuedSeconds += move.deltaTime;
    if (mQueuedSeconds <= kMaxBacklogSeconds && mQueue.size() <= kMaxBacklogMoves) return false;
    Move last = mQueue.front();
    // With 13 moves of 0.25 s the sum is 3.25 s, over the 3 s bound, so 11 are dropped and two
    // (0.5 s) remain. One move is kept however long it is.
    while (mQueue.size() > 1 && (mQueuedSeconds > kKeepSeconds || mQueue.size() > kKeepMoves)) {
        last = mQueue.front();
        mQueuedSeconds -= last.deltaTime;
        mQueue.pop_front();
    }
    // The next step places the tank where the dropped moves end.
    last.deltaTime = 0.0f;
    mCurrent = last;
    mSimPassTime = 0.0f;
    return true;
}

void RemoteReplay::ClearQueue() {
    mQueue.clear();
    mQueuedSeconds = 0.0;
    mSimPassTime = 0.0f;
}

void RemoteReplay::Clear() {
    ClearQueue();
    mCurrent.reset();
}

std::optional<RemoteReplay::Pose> RemoteReplay::Step(float dt, engine::Vector3 position) {
    if (mQueue.empty() && !mCurrent) return std::nullopt;
    mSimPassTime += CatchUpRate(QueuedSeconds()) * std::max(dt, 0.0f);

    std::optional<Pose> pose;
    // Time left over from a finished move flows into the next: at 0.03 s on the clock, a 0.02 s
    // move completes and a 0.05 s move then stands at t = 0.2.
    for (;;) {
        if (!mCurrent) {
            if (mQueue.empty()) break;
            mCurrent = mQueue.front();
            mQueue.pop_front();
            // Starting again from exactly zero on an empty queue keeps rounding errors from
            // building up.
            mQueuedSeconds = mQueue.empty() ? 0.0 : mQueuedSeconds - mCurrent->deltaTime;
            mOrgPosition = position;
        }
        const Move& m = *mCurrent;
        const float t = m.deltaTime > 0.0f ? engine::Clamp01(mSimPassTime / m.deltaTime) : 1.0f;
        position = mOrgPosition + (m.pos - mOrgPosition) * t;
        pose = Pose{position, m.rotation, m.shootRotation};
        if (mSimPassTime < m.deltaTime) break;
        // m refers into mCurrent, so its duration is taken off before the reset.
        mSimPassTime -= m.deltaTime;
        mCurrent.reset();
    }
    return pose;
}

}  // namespace movement
