#pragma once

// A standard allocator that hands every request to the object that owns
// the memory (a pool, a set of slots), so one owner serves every type the
// allocator is rebound to. The owner provides Allocate(bytes) and
// Deallocate(pointer, bytes).

#include <cstddef>

namespace net {

template <typename T, typename Owner>
struct OwnerAllocator {
    using value_type = T;
    Owner* owner;
    explicit OwnerAllocator(Owner* o) : owner(o) {}
    template <typename U>
    OwnerAllocator(const OwnerAllocator<U, Owner>& o) : owner(o.owner) {}
    T* allocate(size_t n) { return static_cast<T*>(owner->Allocate(sizeof(T) * n)); }
    void deallocate(T* p, size_t n) { owner->Deallocate(p, sizeof(T) * n); }
    template <typename U>
    bool operator==(const OwnerAllocator<U, Owner>& o) const {
        return owner == o.owner;
    }
};

}  // namespace net
