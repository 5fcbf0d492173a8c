#pragma once

// Handler memory for one kind of post that is in flight a few at a time.
// The main thread posts one send initiation at a time; its handler memory
// (the posted function and the strand's invoker) is reused, so a frame's
// send costs no allocation. The recycling allocator Asio uses by default
// caches per thread and never gets these blocks back on the main thread.
// A request larger than a slot, or made while every slot is taken, goes to
// the heap.

#include <atomic>
#include <cstddef>

#include "net/owner_allocator.h"

namespace net {

class PostSlot {
public:
    template <typename T>
    using Allocator = OwnerAllocator<T, PostSlot>;

    // Safe from any thread: a slot is claimed and given back atomically.
    void* Allocate(size_t size);
    void Deallocate(void* p, size_t size);

private:
    static constexpr size_t kSlotSize = 256;
    struct Slot {
        alignas(std::max_align_t) unsigned char storage[kSlotSize];
        std::atomic<bool> inUse{false};
    };
    Slot mSlots[4];
};

}  // namespace net
