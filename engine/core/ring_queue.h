#pragma once

// A first-in first-out queue that keeps its memory: a ring over a vector
// that doubles when full and never shrinks, so a queue that is pushed and
// popped every frame costs no allocation once it has grown to its longest.
// (std::deque allocates a block whenever its end crosses into a new one.)

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/core/assert.h"

namespace engine {

template <typename T>
class RingQueue {
public:
    bool empty() const { return mSize == 0; }
    std::size_t size() const { return mSize; }

    T& front() {
        TB_ASSERT(mSize > 0, "front of an empty queue");
        return mSlots[mHead];
    }
    const T& front() const {
        TB_ASSERT(mSize > 0, "front of an empty queue");
        return mSlots[mHead];
    }
    T& back() {
        TB_ASSERT(mSize > 0, "back of an empty queue");
        return mSlots[Slot(mSize - 1)];
    }
    // Oldest first.
    T& operator[](std::size_t i) {
        TB_ASSERT(i < mSize, "queue index out of range");
        return mSlots[Slot(i)];
    }
    const T& operator[](std::size_t i) const {
        TB_ASSERT(i < mSize, "queue index out of range");
        return mSlots[Slot(i)];
    }

    void push_back(T value) {
        if (mSize == mSlots.size()) Grow();
        mSlots[Slot(mSize)] = std::move(value);
        ++mSize;
    }
    void pop_front() {
        TB_ASSERT(mSize > 0, "pop of an empty queue");
        mSlots[mHead] = T{};  // lets go of what the slot holds
        mHead = (mHead + 1) % mSlots.size();
        --mSize;
    }
    void clear() {
        while (!empty()) pop_front();
        mHead = 0;
    }
    // Drops the entries `drop` holds for, keeping the others in order.
    template <typename Pred>
    void erase_if(Pred drop) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < mSize; ++i) {
            T& entry = mSlots[Slot(i)];
            if (drop(entry)) continue;
            if (kept != i) mSlots[Slot(kept)] = std::move(entry);
            ++kept;
        }
        for (std::size_t i = kept; i < mSize; ++i) mSlots[Slot(i)] = T{};
        mSize = kept;
    }

private:
    std::size_t Slot(std::size_t i) const { return (mHead + i) % mSlots.size(); }
    void Grow() {
        std::vector<T> slots(mSlots.empty() ? 8 : 2 * mSlots.size());
        for (std::size_t i = 0; i < mSize; ++i) slots[i] = std::move(mSlots[Slot(i)]);
        mSlots = std::move(slots);
        mHead = 0;
    }

    std::vector<T> mSlots;
    std::size_t mHead = 0;
    std::size_t mSize = 0;
};

}  // namespace engine
