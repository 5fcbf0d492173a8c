/*
 * Moves bytes through a ring either by copying, with PushData and PopData, or in place, where
 * GetFreeSpans is followed by Commit and PeekSpans by Consume. Both ways share the same two
 * positions: equal positions mean empty, and a write position below the read position means the
 * held bytes wrap past the end of the storage.
 */
#include "net/circle_queue.h"

#include <algorithm>
#include <cstring>

#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace net {

namespace {
constexpr std::string_view kTag = "net";
}

CircleQueue::CircleQueue(int size)
    : mDataArray(new uint8_t[static_cast<size_t>(size)]), mSize(size) {
    TB_ASSERT(size > 0, "ring of no bytes");
}

bool CircleQueue::PushData(const uint8_t* data, int iOffset, int iSize) {
    // The writer owns W; R is the reader's and only ever grows the free space.
    const int r = mReadPos.load(std::memory_order_acquire);
    const int w = mWritePos.load(std::memory_order_relaxed);
    // Counts the byte that must stay unused, hence the >= below. In a ring of 8 with R = 2 and W =
    // 6 this is 4, so at most 3 bytes fit.
    const int free = w < r ? r - w : r + mSize - w;
    if (iSize < 0 || iSize >= free) {
        engine::Log::Error(kTag, "Push Fail|{}", iSize);
        return false;
    }
    if (iSize == 0) return true;
    // With W = 6 in a ring of 8, three bytes go to 6, 7 and 0, and W becomes 1.
    const int first = std::min(iSize, mSize - w);
    std::memcpy(mDataArray.get() + w, data + iOffset, static_cast<size_t>(first));
    if (iSize > first)
        std::memcpy(mDataArray.get(), data + iOffset + first, static_cast<size_t>(iSize - first));
    mWritePos.store((w + iSize) % mSize, std::memory_order_release);
    return true;
}

bool CircleQueue::PeekData(uint8_t* data, int iOffset, int& iSize) const {
    if (iSize < 0) {
        engine::Log::Error(kTag, "Invalid Size|{}", iSize);
        return false;
    }
    const int r = mReadPos.load(std::memory_order_relaxed);
    const int w = mWritePos.load(std::memory_order_acquire);
    const int held = w >= r ? w - r : w + mSize - r;
    // An empty ring still gives true with iSize 0, so callers must look at iSize, not just at the
    // result.
    iSize = std::min(iSize, held);
    if (data != nullptr && iSize > 0) {
        const int first = std::min(iSize, mSize - r);
        std::memcpy(data + iOffset, mDataArray.get() + r, static_cast<size_t>(first));
        if (iSize > first)
            std::memcpy(data + iOffset + first, mDataArray.get(),
                        static_cast<size_t>(iSize - first));
    }
    return true;
}

bool CircleQueue::PopData(uint8_t* data, int iOffset, int& iSize) {
    if (!PeekData(data, iOffset, iSize)) return false;
    const int r = mReadPos.load(std::memory_order_relaxed);
    // PeekData has already cut iSize to the held count, so R cannot pass W.
    mReadPos.store((r + iSize) % mSize, std::memory_order_release);
    return true;
}

CircleQueue::HeldSpans CircleQueue::PeekSpans(int iMax) const {
    const int r = mReadPos.load(std::memory_order_relaxed);
    const int w = mWritePos.load(std::memory_order_acquire);
    // A negative iMax counts as 0 and yields two empty runs.
    const int held = std::min(std::max(iMax, 0), w >= r ? w - r : w + mSize - r);
    const int first = std::min(held, mSize - r);
    const uint8_t* base = mDataArray.get();
    return {{base + r, static_cast<size_t>(first)}, {base, static_cast<size_t>(held - first)}};
}

void CircleQueue::Consume(int n) {
    TB_ASSERT(n >= 0 && n <= GetDataSize(), "consumed more than the ring holds");
    const int r = mReadPos.load(std::memory_order_relaxed);
    mReadPos.store((r + n) % mSize, std::memory_order_release);
}

CircleQueue::FreeSpans CircleQueue::GetFreeSpans() {
    const int r = mReadPos.load(std::memory_order_acquire);
    const int w = mWritePos.load(std::memory_order_relaxed);
    const int room = (w < r ? r - w : r + mSize - w) - 1;
    const int first = std::min(room, mSize - w);
    uint8_t* base = mDataArray.get();
    return {{base + w, static_cast<size_t>(first)}, {base, static_cast<size_t>(room - first)}};
}

// The caller fills the first run before the second and keeps n within GetFreeSpans().Size(); a
// larger n would carry W past R and spoil the held count.
void CircleQueue::Commit(int n) {
    const int w = mWritePos.load(std::memory_order_relaxed);
    TB_ASSERT(n >= 0, "negative commit");
    mWritePos.store((w + n) % mSize, std::memory_order_release);
}

bool CircleQueue::Compact(int limit) {
    const int r = mReadPos.load(std::memory_order_relaxed);
    const int w = mWritePos.load(std::memory_order_relaxed);
    // Wrapped bytes already end near the front.
    if (r == 0 || w < r) return false;
    const int held = w - r;
    if (held > limit) return false;
    // The two ranges can overlap, as when 4 bytes move from 2 to 0, so memcpy would not do.
    if (held > 0) std::memmove(mDataArray.get(), mDataArray.get() + r, static_cast<size_t>(held));
    mReadPos.store(0, std::memory_order_release);
    mWritePos.store(held, std::memory_order_release);
    return true;
}

int CircleQueue::GetDataSize() const {
    const int r = mReadPos.load(std::memory_order_acquire);
    const int w = mWritePos.load(std::memory_order_acquire);
    // A snapshot: the other side may move its position right after. For the writer the count can
    // only have shrunk since, for the reader only grown.
    return w >= r ? w - r : w + mSize - r;
}

int CircleQueue::GetFreeSize() const {
    // Includes the unused byte: a ring of 8 holding 3 reports 5, though a push can take 4.
    return mSize - GetDataSize();
}

void CircleQueue::Clear() {
    // Two separate stores: with R = 5 and W = 7, a reader looking in between would see 7 held
    // bytes instead of 2 or none.
    mReadPos.store(0, std::memory_order_release);
    mWritePos.store(0, std::memory_order_release);
}

}  // namespace net
