#pragma once

// Fixed-capacity byte ring buffer with one writer and one reader.
//
// At most capacity - 1 bytes are held, so a full queue never looks empty.
// The writer alone moves the write position and the reader alone moves the
// read position; each is published with release ordering after the bytes it
// covers are copied and read with acquire ordering by the other side, so the
// two sides need no lock. Clear() is not part of that
// protocol: callers make sure the other side is quiet (see NetworkManager).

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace net {

class CircleQueue {
public:
    explicit CircleQueue(int size);
    CircleQueue(const CircleQueue&) = delete;
    CircleQueue& operator=(const CircleQueue&) = delete;

    // Appends iSize bytes taken from data + iOffset. False ("Push Fail|" is
    // logged) when they do not fit; nothing changes then.
    bool PushData(const uint8_t* data, int iOffset, int iSize);
    // Copies up to iSize held bytes, oldest first, to data + iOffset without
    // removing them; iSize comes back as the count copied. A negative iSize
    // logs "Invalid Size|" and returns false.
    bool PeekData(uint8_t* data, int iOffset, int& iSize) const;
    // PeekData, then removes the bytes. data may be null: the bytes are only
    // dropped.
    bool PopData(uint8_t* data, int iOffset, int& iSize);

    // Reader side, without a copy: up to iMax held bytes, oldest first, as
    // at most two runs of the storage (the second is empty unless the bytes
    // wrap past the end). They stay valid until the reader consumes them.
    struct HeldSpans {
        std::span<const uint8_t> first, second;
        int Size() const { return static_cast<int>(first.size() + second.size()); }
    };
    HeldSpans PeekSpans(int iMax) const;
    // Drops the oldest n held bytes; n is at most the held count.
    void Consume(int n);

    // Writer side, without a copy: the room a push could fill (one byte
    // short of the free count) as at most two runs of the storage. Commit
    // publishes the first n bytes written there.
    struct FreeSpans {
        std::span<uint8_t> first, second;
        int Size() const { return static_cast<int>(first.size() + second.size()); }
    };
    FreeSpans GetFreeSpans();
    void Commit(int n);

    // For a queue whose writer and reader are one thread: when at most
    // `limit` bytes are held in one run, moves them to the front of the
    // storage (an empty queue just starts over there), so that the next
    // pushes land in memory still in the cache instead of marching through
    // all of it. Spans handed out before are void. Returns whether it moved.
    bool Compact(int limit);

    int GetDataSize() const;
    int GetFreeSize() const;
    int GetSpace() const { return mSize; }

    // Direct access, for sending straight from the storage.
    uint8_t* GetBuffer() { return mDataArray.get(); }
    const uint8_t* GetBuffer() const { return mDataArray.get(); }
    int GetReadPos() const { return mReadPos.load(std::memory_order_acquire); }
    int GetWritePos() const { return mWritePos.load(std::memory_order_acquire); }

    // R = W = 0; the bytes are not wiped.
    void Clear();

private:
    std::unique_ptr<uint8_t[]> mDataArray;
    int mSize;
    std::atomic<int32_t> mReadPos{0};
    std::atomic<int32_t> mWritePos{0};
};

}  // namespace net
