#pragma once

// Ref<T>: a non-owning handle to an engine object.
//
// A Ref tests false when it is empty or when its object has been destroyed
// (even before the memory goes at the end of the frame). Dereferencing an
// absent Ref asserts. Refs compare by object identity and hash, so they can
// key maps; `ref == nullptr` is true for an absent Ref.

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

#include "engine/core/assert.h"
#include "engine/core/object.h"

namespace engine {

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // From a live object (or null); the engine's own objects only.
    Ref(T* object) : mObject(object) {
        if (object) mAnchor = static_cast<const Object*>(object)->mAnchor;
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : mAnchor(other.mAnchor), mObject(other.mObject) {}

    // True while the object exists and has not been destroyed.
    explicit operator bool() const { return mAnchor && mAnchor->alive; }
    bool IsEmpty() const { return !mAnchor; }

    T* operator->() const {
        TB_ASSERT(static_cast<bool>(*this), "dereferenced an absent Ref");
        return mObject;
    }
    T& operator*() const {
        TB_ASSERT(static_cast<bool>(*this), "dereferenced an absent Ref");
        return *mObject;
    }
    // The object, or null when absent.
    T* Get() const { return *this ? mObject : nullptr; }

    // A Ref to the same object as a U, empty when it is not one.
    template <typename U>
    Ref<U> As() const {
        Ref<U> r;
        if (U* u = dynamic_cast<U*>(Get())) r = Ref<U>(u);
        return r;
    }

    void Reset() {
        mAnchor.reset();
        mObject = nullptr;
    }

    // Identity: same object (alive or not), or both empty.
    template <typename U>
    bool SameAs(const Ref<U>& o) const {
        return mAnchor == o.mAnchor;
    }
    template <typename U>
    bool operator==(const Ref<U>& o) const {
        return mAnchor == o.mAnchor;
    }
    bool operator==(std::nullptr_t) const { return !*this; }

    const void* Key() const { return mAnchor.get(); }

private:
    template <typename U>
    friend class Ref;

    std::shared_ptr<detail::Anchor> mAnchor;
    T* mObject = nullptr;
};

}  // namespace engine

template <typename T>
struct std::hash<engine::Ref<T>> {
    size_t operator()(const engine::Ref<T>& r) const noexcept { return std::hash<const void*>{}(r.Key()); }
};
