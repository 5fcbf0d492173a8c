#pragma once

// The local tank's move records: a fixed set made once, each either free or
// waiting for the server's acknowledgement (oldest first). Nothing here
// allocates after Create.
//
// When every record waits (the server has stopped answering) the oldest
// waiting one is reused for the next move: the queue never grows, and a
// later acknowledgement simply finds fewer moves to release or replay.

#include <cstddef>
#include <memory>
#include <vector>

#include "movement/client_move_save.h"

namespace movement {

class LocalMoveQueue {
public:
    static constexpr std::size_t kRecordCount = 800;

    // Makes the records, once; later calls do nothing.
    void Create(std::size_t count = kRecordCount);
    bool IsCreated() const { return !mRecords.empty(); }

    std::size_t Capacity() const { return mRecords.size(); }
    std::size_t WaitingCount() const { return mWaitingCount; }
    std::size_t FreeCount() const { return mFree.size(); }

    // The waiting move at `index` (0 = oldest).
    ClientMoveSave& Waiting(std::size_t index);
    const ClientMoveSave& Waiting(std::size_t index) const;

    // Index of the first waiting move whose time stamp equals `timeStamp`
    // exactly, or -1.
    int IndexOf(float timeStamp) const;
    // Frees the waiting moves 0..index (none for -1).
    void ReleaseThrough(int index);

    // A record for the next move. When none is free the oldest waiting one
    // is taken off the waiting list (logged once per such stretch).
    // Requires Create.
    ClientMoveSave& Acquire();
    // Appends a record obtained from Acquire as the newest waiting move.
    void PushWaiting(ClientMoveSave& record);

    // How many moves were reused while waiting, since Create.
    std::size_t ReusedCount() const { return mReusedCount; }

private:
    std::size_t Slot(std::size_t index) const { return (mHead + index) % mWaiting.size(); }

    std::vector<std::unique_ptr<ClientMoveSave>> mRecords;
    std::vector<ClientMoveSave*> mFree;     // a stack
    std::vector<ClientMoveSave*> mWaiting;  // a ring of Capacity() slots
    std::size_t mHead = 0;
    std::size_t mWaitingCount = 0;
    std::size_t mReusedCount = 0;
    bool mStarved = false;  // reusing waiting records, logged
};

}  // namespace movement
