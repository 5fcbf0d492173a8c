#pragma once

// A scene object: a name, an active flag, one Transform and a list of
// components. The engine owns it; code holds Ref<GameObject>.
//
// Activity: an object is active in the hierarchy when it and all its
// ancestors are active. Its behaviours get Awake the first time it is
// active, OnEnable/OnDisable as it (or a behaviour's enabled flag) changes,
// and their routines stop for good when it goes inactive.
//
// NOTE: while a prefab or scene builder runs (or any BuildScope is open),
// the objects it creates do not awake yet: Awake/OnEnable run in creation
// order when the outermost scope closes, so they see the values the builder
// set after AddComponent.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace engine {

class GameObject final : public Object {
public:
    // A new active object in the scene being built, else under `parent`
    // (in its scene), else in the active scene.
    static Ref<GameObject> Create(std::string name, const Ref<Transform>& parent = {});
    // The first active object of the loaded scenes with this name, in
    // creation order. A path ("root/child/leaf") starts at an active root
    // object named by its first part and walks down by name.
    static Ref<GameObject> Find(std::string_view nameOrPath);

    ~GameObject() override;

    const std::string& Name() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    bool ActiveSelf() const { return mActiveSelf; }
    bool ActiveInHierarchy() const;
    // Cascades OnEnable/OnDisable (and Awake on first activation) through
    // the children whose activity changes.
    void SetActive(bool active);
    int Layer() const { return mLayer; }
    void SetLayer(int layer) { mLayer = layer; }
    // The name of the scene it lives in ("DontDestroyOnLoad" for the
    // persistent scene, "" for the start scene).
    std::string SceneName() const;

    Transform& GetTransform() const { return *mTransform; }

    // Constructs T(args...) and attaches it. Outside a build, Awake and
    // OnEnable run before this returns when the object is active.
    template <typename T, typename... A>
    Ref<T> AddComponent(A&&... args);

    // Components that are not destroyed, in the order they were added (the
    // Transform first).
    template <typename T>
    Ref<T> GetComponent() const;
    template <typename T>
    std::vector<Ref<T>> GetComponents() const;
    // This object first, then its descendants depth first.
    template <typename T>
    Ref<T> GetComponentInChildren(FindInactive inactive = FindInactive::Exclude) const;
    template <typename T>
    std::vector<Ref<T>> GetComponentsInChildren(FindInactive inactive = FindInactive::Exclude) const;
    // This object first, then its ancestors.
    template <typename T>
    Ref<T> GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& Components() const { return mComponents; }

    // Changes whenever an object moves in the hierarchy or is destroyed, or
    // a component is added or destroyed, in any scene: what a walk of a tree
    // found stays true while it holds.
    static std::uint64_t StructureVersion() { return sStructureVersion; }
    // Changes whenever an object is activated or deactivated: with the
    // structure's version, whether each object is active in the hierarchy
    // stays as it was read while both hold.
    static std::uint64_t ActivationVersion() { return sActivationVersion; }

private:
    friend struct detail::Access;

    explicit GameObject(std::string name);
    void AttachComponent(std::unique_ptr<Component> component);

    std::string mName;
    bool mActiveSelf = true;
    bool mBuilding = false;  // created inside an open BuildScope
    int mLayer = 0;
    int mSceneId = 0;  // meaningful on roots only: children live in their root's scene
    Transform* mTransform = nullptr;
    std::vector<std::unique_ptr<Component>> mComponents;
    inline static std::uint64_t sStructureVersion = 0;
    inline static std::uint64_t sActivationVersion = 0;
};

// Defers Awake/OnEnable of the objects created while it is open until the
// outermost scope closes. Prefab and scene builders run inside one.
class BuildScope {
public:
    BuildScope();
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
};

// ---- templates ----

template <typename T, typename... A>
Ref<T> GameObject::AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    static_assert(!std::is_same_v<T, Transform>, "every GameObject already has its Transform");
    TB_ASSERT(!IsDestroyed(), "AddComponent on a destroyed GameObject");
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = owned.get();
    Ref<T> ref(raw);
    AttachComponent(std::move(owned));
    return ref;
}

template <typename T>
Ref<T> GameObject::GetComponent() const {
    for (const auto& c : mComponents) {
        if (c->IsDestroyed()) continue;
        if (T* t = dynamic_cast<T*>(c.get())) return Ref<T>(t);
    }
    return {};
}

template <typename T>
std::vector<Ref<T>> GameObject::GetComponents() const {
    std::vector<Ref<T>> out;
    for (const auto& c : mComponents) {
        if (c->IsDestroyed()) continue;
        if (T* t = dynamic_cast<T*>(c.get())) out.emplace_back(t);
    }
    return out;
}

template <typename T>
Ref<T> GameObject::GetComponentInChildren(FindInactive inactive) const {
    if (inactive == FindInactive::Exclude && !ActiveInHierarchy()) return {};
    if (Ref<T> r = GetComponent<T>()) return r;
    for (Transform* child : mTransform->Children()) {
        if (Ref<T> r = child->GetGameObject().GetComponentInChildren<T>(inactive)) return r;
    }
    return {};
}

template <typename T>
std::vector<Ref<T>> GameObject::GetComponentsInChildren(FindInactive inactive) const {
    std::vector<Ref<T>> out;
    if (inactive == FindInactive::Exclude && !ActiveInHierarchy()) return out;
    out = GetComponents<T>();
    for (Transform* child : mTransform->Children()) {
        auto more = child->GetGameObject().GetComponentsInChildren<T>(inactive);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

template <typename T>
Ref<T> GameObject::GetComponentInParent() const {
    for (const Transform* t = mTransform; t; t = t->Parent()) {
        if (Ref<T> r = t->GetGameObject().GetComponent<T>()) return r;
    }
    return {};
}

}  // namespace engine
