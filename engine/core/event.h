#pragma once

// Multicast callback held in a field.
//
// Subscribing and unsubscribing swap in a new subscriber list (copy on
// write), so a raise on one thread walks the list as it was when the raise
// began while another thread subscribes. A subscriber that throws ends the
// raise; the exception goes to the raiser.
//
// Subscriptions have identity: an object and a member function, or an
// explicit owner key with a lambda. Adding the same identity twice is a
// second subscription, as with a plain list; Remove drops the latest one,
// so "remove, then add" attaches exactly once.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

template <typename... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    Event() : mList(std::make_shared<const List>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    template <typename T>
    void Add(T* object, void (T::*method)(Args...)) {
        Insert(MakeKey(object, method), [object, method](Args... a) { (object->*method)(a...); });
    }
    template <typename T>
    void Remove(T* object, void (T::*method)(Args...)) {
        Erase(MakeKey(object, method));
    }

    // A lambda subscription keyed by `owner` (and an optional slot number
    // when one owner subscribes several lambdas).
    void Add(const void* owner, Fn fn, int slot = 0) { Insert(OwnerKey(owner, slot), std::move(fn)); }
    void Remove(const void* owner, int slot = 0) { Erase(OwnerKey(owner, slot)); }

    void Clear() {
        std::lock_guard lock(mMutex);
        mList = std::make_shared<const List>();
        mVersion.fetch_add(1, std::memory_order_release);
    }
    size_t Count() const { return Snapshot()->size(); }
    bool Empty() const { return Count() == 0; }

    void Raise(Args... args) const {
        const std::shared_ptr<const List> list = Snapshot();
        for (const Entry& e : *list) e.fn(args...);
    }

private:
    struct Entry;
    using List = std::vector<Entry>;

public:
    // Many raises in a row from one thread (a parse of many messages): each
    // still walks the list as it is when that raise begins, but the list is
    // fetched again only when it has changed since the one before.
    class Batch {
    public:
        explicit Batch(const Event& event) : mEvent(event) {}
        void Raise(Args... args) {
            if (!mList || mEvent.mVersion.load(std::memory_order_acquire) != mVersion) {
                std::lock_guard lock(mEvent.mMutex);
                mList = mEvent.mList;
                mVersion = mEvent.mVersion.load(std::memory_order_relaxed);
            }
            for (const Entry& e : *mList) e.fn(args...);
        }

    private:
        const Event& mEvent;
        std::shared_ptr<const List> mList;
        uint64_t mVersion = 0;
    };

private:
    struct Key {
        const void* object = nullptr;
        unsigned char method[2 * sizeof(void*)] = {};
        bool operator==(const Key& o) const {
            return object == o.object && std::memcmp(method, o.method, sizeof(method)) == 0;
        }
    };
    struct Entry {
        Key key;
        Fn fn;
    };

    template <typename T, typename M>
    static Key MakeKey(T* object, M method) {
        static_assert(sizeof(M) <= sizeof(Key::method));
        Key k;
        k.object = object;
        std::memcpy(k.method, &method, sizeof(M));
        return k;
    }
    static Key OwnerKey(const void* owner, int slot) {
        Key k;
        k.object = owner;
        std::memcpy(k.method, &slot, sizeof(slot));
        k.method[sizeof(k.method) - 1] = 0xA5;  // never equal to a member pointer's bytes
        return k;
    }

    // The lock only guards swapping the list pointer; a raise walks its
    // snapshot without it, so subscribers may subscribe from inside a raise.
    std::shared_ptr<const List> Snapshot() const {
        std::lock_guard lock(mMutex);
        return mList;
    }
    void Insert(Key key, Fn fn) {
        std::lock_guard lock(mMutex);
        auto next = std::make_shared<List>(*mList);
        next->push_back(Entry{key, std::move(fn)});
        mList = std::move(next);
        mVersion.fetch_add(1, std::memory_order_release);
    }
    void Erase(const Key& key) {
        std::lock_guard lock(mMutex);
        auto next = std::make_shared<List>(*mList);
        for (auto it = next->rbegin(); it != next->rend(); ++it) {
            if (it->key == key) {
                next->erase(std::next(it).base());
                break;
            }
        }
        mList = std::move(next);
        mVersion.fetch_add(1, std::memory_order_release);
    }

    mutable std::mutex mMutex;
    std::shared_ptr<const List> mList;
    // Moves on with every change of the list (Batch looks at it).
    std::atomic<uint64_t> mVersion{0};
};

}  // namespace engine
