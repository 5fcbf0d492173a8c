#pragma once

// Base of everything the engine owns: scene objects and their components.
//
// The engine holds the only owning pointer of every object. Code keeps
// Ref<T> handles, which share a small anchor with the object: destroying the
// object clears the anchor's alive flag at once (the Ref tests false), and
// the memory goes at the end of the frame, so code running in the same frame
// never touches freed memory.

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Object;
class Component;
class GameObject;
class Prefab;
class Transform;
template <typename T>
class Ref;

// Whether lookups also see objects that are not active in the hierarchy.
enum class FindInactive { Exclude, Include };

namespace detail {
struct Anchor {
    Object* object = nullptr;
    bool alive = true;
};
struct Access;
// A snapshot of the live objects of the loaded scenes in creation order.
std::vector<GameObject*> LoadedObjects(FindInactive inactive);
// Counts changes to where components sit in the hierarchy (a component
// added, an object given another parent or none): what a walk of a
// subtree found still stands while it holds, but for what was destroyed
// since.
std::uint64_t TreeVersion();
void TreeChanged();
}  // namespace detail

class Object {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique for the life of the process; never reused.
    std::uint64_t InstanceId() const { return mInstanceId; }
    // True from the moment Destroy reached this object.
    bool IsDestroyed() const { return !mAnchor->alive; }

    // A GameObject goes with its children and components; a Component
    // alone goes from its object (a Transform cannot be destroyed alone).
    // OnDisable/OnDestroy run now; the memory is released at the end of the
    // frame. A null or already destroyed object is ignored.
    static void Destroy(Object* object);
    // Destroys after `seconds` of game time (at once when seconds <= 0).
    static void Destroy(Object* object, float seconds);
    template <typename T>
    static void Destroy(const Ref<T>& object) {
        Destroy(static_cast<Object*>(object.Get()));
    }
    template <typename T>
    static void Destroy(const Ref<T>& object, float seconds) {
        Destroy(static_cast<Object*>(object.Get()), seconds);
    }

    // Moves the object's root (with its whole tree) into the persistent
    // scene, which single scene loads leave alone.
    static void DontDestroyOnLoad(Object* object);
    template <typename T>
    static void DontDestroyOnLoad(const Ref<T>& object) {
        DontDestroyOnLoad(static_cast<Object*>(object.Get()));
    }

    // Builds a fresh tree from the prefab. With a parent the root's local
    // position, rotation and scale stay as the prefab set them, relative to
    // the parent. Awake/OnEnable of the new tree run when the build is done,
    // so they see every value the builder set. Returns the root.
    static Ref<GameObject> Instantiate(const std::shared_ptr<Prefab>& prefab);
    static Ref<GameObject> Instantiate(const std::shared_ptr<Prefab>& prefab, const Ref<Transform>& parent);

    // First component of type T on the objects of the loaded scenes
    // (persistent one included), in creation order; active objects only
    // unless told otherwise.
    // (G is only there to defer the lookup until GameObject is complete.)
    template <typename T, typename G = GameObject>
    static Ref<T> FindObjectOfType(FindInactive inactive = FindInactive::Exclude) {
        for (G* go : detail::LoadedObjects(inactive)) {
            if (Ref<T> r = go->template GetComponent<T>()) return r;
        }
        return {};
    }
    template <typename T, typename G = GameObject>
    static std::vector<Ref<T>> FindObjectsOfType(FindInactive inactive = FindInactive::Exclude) {
        std::vector<Ref<T>> out;
        for (G* go : detail::LoadedObjects(inactive)) {
            auto some = go->template GetComponents<T>();
            out.insert(out.end(), some.begin(), some.end());
        }
        return out;
    }

protected:
    Object();

private:
    friend struct detail::Access;
    template <typename T>
    friend class Ref;

    std::shared_ptr<detail::Anchor> mAnchor;
    std::uint64_t mInstanceId = 0;
};

}  // namespace engine

#include "engine/core/ref.h"  // IWYU pragma: export
