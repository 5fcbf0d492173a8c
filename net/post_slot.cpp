/*
 * Claims a free slot or falls back to the heap; Deallocate tells the two apart by comparing the
 * pointer with each slot's storage address.
 */
#include "net/post_slot.h"

#include <new>

namespace net {

void* PostSlot::Allocate(size_t size) {
    if (size <= kSlotSize) {
        for (auto& slot : mSlots) {
            // An old value of false means this caller claimed the slot.
            if (!slot.inUse.exchange(true, std::memory_order_acquire)) return slot.storage;
        }
    }
    return ::operator new(size);
}

void PostSlot::Deallocate(void* p, size_t) {
    for (auto& slot : mSlots) {
        if (p == slot.storage) {
            slot.inUse.store(false, std::memory_order_release);
            return;
        }
    }
    ::operator delete(p);
}

}  // namespace net
