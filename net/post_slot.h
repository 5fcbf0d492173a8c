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

namespace net {

class PostSlot {
public:
    template <typename T>
    struct Allocator {
        using value_type = T;
        PostSlot* slot;
        explicit Allocator(PostSlot* s) : slot(s) {}
        template <typename U>
        Allocator(const Allocator<U>& o) : slot(o.slot) {}
        T* allocate(size_t n) { return static_cast<T*>(slot->Allocate(sizeof(T) * n)); }
        void deallocate(T* p, size_t) { slot->Deallocate(p); }
        template <typename U>
        bool operator==(const Allocator<U>& o) const {
            return slot == o.slot;
        }
    };

    // Safe from any thread: a slot is claimed and given back atomically.
    void* Allocate(size_t size);
    void Deallocate(void* p);

private:
    static constexpr size_t kSlotSize = 256;
    struct Slot {
        alignas(std::max_align_t) unsigned char storage[kSlotSize];
        std::atomic<bool> inUse{false};
    };
    Slot mSlots[4];
};

}  // namespace net
