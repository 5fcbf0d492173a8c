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

float RemoteReplay::CatchUpRate(float lagSeconds) {
    if (lagSeconds > 1.0f) return 4.0f;
    if (lagSeconds > 0.5f) return 3.0f;
    if (lagSeconds > 0.1f) return 2.0f;
    // A little faster for any lag that lasts, or the lag a stall left
    // behind would never drain while moves keep coming.
    if (lagSeconds > 0.0f) return kDrainRate;
    return 1.0f;
}

float RemoteReplay::QueuedSeconds() const { return static_cast<float>(std::max(mQueuedSeconds, 0.0)); }

float RemoteReplay::Backlog() const {
    const float rest = mCurrent ? std::max(mCurrent->deltaTime - mSimPassTime, 0.0f) : 0.0f;
    return QueuedSeconds() + rest;
}

template <typename Fn>
void RemoteReplay::ForRecentBatches(float seconds, Fn fn) const {
    for (std::size_t i = 0; i < mBatchCount; ++i) {
        const Batch& b = mBatches[(mBatchNext + kBatches - 1 - i) % kBatches];
        if (mClock - b.mAt > seconds) return;
        fn(b);
    }
}

float RemoteReplay::Allowance() const {
    std::array<float, kBatches> gaps{};
    std::size_t n = 0;
    ForRecentBatches(kAllowanceSeconds, [&](const Batch& b) {
        if (b.mGap >= 0.0f) gaps[n++] = b.mGap;
    });
    // Until it has seen a few batches it allows for a usual link's jitter.
    if (n < kLearnBatches) return kFirstAllowance;
    const auto end = gaps.begin() + static_cast<std::ptrdiff_t>(n);
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(n / 2), end);
    const float usual = gaps[n / 2];
    // A wait far beyond the usual one is a stall, or a tank that stood
    // still: no jitter to allow for.
    float longest = usual;
    for (auto it = gaps.begin(); it != end; ++it) {
        if (*it <= usual + kMaxAllowance) longest = std::max(longest, *it);
    }
    return longest - usual;
}

float RemoteReplay::Lag() const {
    if (!Replaying()) return 0.0f;
    const float backlog = Backlog();
    float least = backlog;
    // Batches from before a backlog beyond any batch came say nothing of the lag it left.
    ForRecentBatches(kPersistSeconds, [&](const Batch& b) {
        if (b.mAt > mBeyondAt) least = std::min(least, b.mBefore);
    });
    const float allowance = Allowance();
    return std::max({least - allowance, backlog - allowance - kBeyondBatchSeconds, 0.0f});
}

float RemoteReplay::ShownDelay() const {
    if (!Replaying()) return 0.0f;
    const float age = mBatchCount > 0 ? static_cast<float>(mClock - mBatches[(mBatchNext + kBatches - 1) % kBatches].mAt) : 0.0f;
    return age + Backlog();
}

void RemoteReplay::NoteBatch() {
    const Batch* newest = mBatchCount > 0 ? &mBatches[(mBatchNext + kBatches - 1) % kBatches] : nullptr;
    if (newest && newest->mAt == mClock) return;  // more of this frame's batch
    mBatches[mBatchNext] = Batch{.mAt = mClock,
                                 .mBefore = Backlog(),
                                 .mGap = newest ? static_cast<float>(mClock - newest->mAt) : -1.0f};
    mBatchNext = (mBatchNext + 1) % kBatches;
    mBatchCount = std::min(mBatchCount + 1, kBatches);
}

bool RemoteReplay::Add(const Move& move) {
    // A tank that starts off (from standing, or shown for the first time)
    // starts the allowance behind, where it will run once moving, so the
    // first late batch finds it covered.
    // (A batch that comes late while it drives is lag already: no wait.)
    const bool stood = mBatchCount == 0 || mClock - mBatches[(mBatchNext + kBatches - 1) % kBatches].mAt > kMaxAllowance;
    if (!Replaying() && stood && move.deltaTime > 0.0f) mStartAt = mClock + Allowance();
    NoteBatch();
    mQueue.push_back(move);
    mQueuedSeconds += move.deltaTime;
    if (mQueuedSeconds <= kMaxBacklogSeconds && mQueue.size() <= kMaxBacklogMoves) return false;
    Move last = mQueue.front();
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
    mBatchCount = 0;
    mBatchNext = 0;
    mStartAt = 0.0;
    mBeyondAt = -1.0;
}

void RemoteReplay::Clear() {
    ClearQueue();
    mCurrent.reset();
}

std::optional<RemoteReplay::Pose> RemoteReplay::Step(float dt, engine::Vector3 position) {
    mClock += std::max(dt, 0.0f);
    if (!Replaying()) return std::nullopt;
    const float run = std::clamp(static_cast<float>(mClock - mStartAt), 0.0f, std::max(dt, 0.0f));
    // Waiting to start off; a placement (a move of no duration) never waits.
    const float next = mCurrent ? mCurrent->deltaTime : mQueue.front().deltaTime;
    if (!(run > 0.0f) && next > 0.0f) return std::nullopt;
    if (Backlog() > Allowance() + kBeyondBatchSeconds) mBeyondAt = mClock;
    mSimPassTime += CatchUpRate(Lag()) * run;

    std::optional<Pose> pose;
    for (;;) {
        if (!mCurrent) {
            if (mQueue.empty()) break;
            mCurrent = mQueue.front();
            mQueue.pop_front();
            mQueuedSeconds = mQueue.empty() ? 0.0 : mQueuedSeconds - mCurrent->deltaTime;
            mOrgPosition = position;
        }
        const Move& m = *mCurrent;
        const float t = m.deltaTime > 0.0f ? engine::Clamp01(mSimPassTime / m.deltaTime) : 1.0f;
        position = mOrgPosition + (m.pos - mOrgPosition) * t;
        pose = Pose{position, m.rotation, m.shootRotation};
        if (mSimPassTime < m.deltaTime) break;
        mSimPassTime -= m.deltaTime;
        mCurrent.reset();
        // Run dry: the tank waits for the next batch, which starts afresh
        // rather than leaping ahead by the time waited; the wait becomes
        // lag, and the backlog it leaves covers the next such wait.
        if (mQueue.empty()) mSimPassTime = 0.0f;
    }
    return pose;
}

}  // namespace movement
