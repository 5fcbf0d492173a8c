/*
 * Keeps a fixed pool of move records that circulate between a free stack and a ring of waiting
 * moves. The owner calls Create once, then Acquire, fills the record and hands it to PushWaiting;
 * ReleaseThrough returns acknowledged ones to the stack. Between Acquire and PushWaiting a record
 * is in neither list, so each one should be pushed before the next is acquired.
 */
#include "movement/local_move_queue.h"

#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace movement {

namespace {
constexpr std::string_view kTag = "movement";
}

void LocalMoveQueue::Create(std::size_t count) {
    if (IsCreated()) return;
    TB_ASSERT(count > 0, "a move queue needs at least one record");
    mRecords.reserve(count);
    mFree.reserve(count);
    // The ring has one slot per record, so it can hold them all at once.
    mWaiting.assign(count, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        mRecords.push_back(std::make_unique<ClientMoveSave>());
        mFree.push_back(mRecords.back().get());
    }
}

ClientMoveSave& LocalMoveQueue::Waiting(std::size_t index) {
    TB_ASSERT(index < mWaitingCount, "waiting move index out of range");
    return *mWaiting[Slot(index)];
}

const ClientMoveSave& LocalMoveQueue::Waiting(std::size_t index) const {
    TB_ASSERT(index < mWaitingCount, "waiting move index out of range");
    return *mWaiting[Slot(index)];
}

// Searches from the oldest move, so the first of several equal stamps wins. Exact float comparison
// works only if the stamp comes back unchanged.
int LocalMoveQueue::IndexOf(float timeStamp) const {
    for (std::size_t i = 0; i < mWaitingCount; ++i) {
        if (mWaiting[Slot(i)]->saveData.timestamp() == timeStamp) return static_cast<int>(i);
    }
    return -1;
}

void LocalMoveQueue::ReleaseThrough(int index) {
    if (index < 0) return;
    TB_ASSERT(static_cast<std::size_t>(index) < mWaitingCount, "released past the waiting moves");
    // Frees from the head, wrapping at the end: with 800 slots, head 798 and index 2, slots 798,
    // 799 and 0 are emptied and the head becomes 1.
    for (int i = 0; i <= index; ++i) {
        mFree.push_back(mWaiting[mHead]);
        mWaiting[mHead] = nullptr;
        mHead = (mHead + 1) % mWaiting.size();
        --mWaitingCount;
    }
    // Having freed something ends the starved stretch, so the next one is logged again.
    mStarved = false;
}

ClientMoveSave& LocalMoveQueue::Acquire() {
    TB_ASSERT(IsCreated(), "Acquire before Create");
    if (!mFree.empty()) {
        ClientMoveSave* record = mFree.back();
        mFree.pop_back();
        // The record still holds the values of its previous use; the caller must overwrite them.
        return *record;
    }
    // Every record waits: the server has stopped acknowledging. Give up on
    // the oldest move rather than grow or stop moving.
    if (!mStarved) {
        mStarved = true;
        engine::Log::Warning(kTag, "all {} moves wait for acknowledgement; reusing the oldest", mWaiting.size());
    }
    ++mReusedCount;
    ClientMoveSave* record = mWaiting[mHead];
    mWaiting[mHead] = nullptr;
    mHead = (mHead + 1) % mWaiting.size();
    --mWaitingCount;
    return *record;
}

void LocalMoveQueue::PushWaiting(ClientMoveSave& record) {
    TB_ASSERT(mWaitingCount < mWaiting.size(), "more waiting moves than records");
    // Slot(mWaitingCount) is the place just after the newest move. In a full ring it would wrap
    // onto the oldest, which the assertion above rules out.
    mWaiting[Slot(mWaitingCount)] = &record;
    ++mWaitingCount;
}

}  // namespace movement
