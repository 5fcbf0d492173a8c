/*
 * Creates, finds and activates scene objects and attaches their components, working on the shared
 * state behind S(). Create hands ownership of a new object to the state's list and, while a build
 * scope is open, also notes it for that scope. Attaching a behaviour or changing an active flag
 * leads to a sync, which brings life-cycle callbacks in line; objects noted during a build get
 * theirs when the outermost scope closes. Activity in the hierarchy is worked out from the
 * ancestors at each query, not stored.
 */
#include "engine/core/game_object.h"

#include "engine/core/engine_state.h"
#include "engine/core/main_thread.h"

namespace engine {

using detail::Access;
using detail::S;

GameObject::GameObject(std::string name) : mName(std::move(name)) {}

GameObject::~GameObject() = default;

Ref<GameObject> GameObject::Create(std::string name, const Ref<Transform>& parent) {
    TB_ASSERT(MainThread::IsCurrent(), "GameObject::Create off the main thread");
    auto& st = S();
    std::unique_ptr<GameObject> owned = Access::NewGameObject(std::move(name));
    GameObject* go = owned.get();
    go->mSceneId = st.buildingScene ? st.buildSceneId : st.activeSceneId;
    auto transform = std::make_unique<Transform>();
    go->mTransform = transform.get();
    Access::OwnerOf(*transform) = go;
    // Most objects get a few components: one allocation for them, not one
    // per growth of the list.
    go->mComponents.reserve(4);
    // Added directly rather than through AttachComponent, which keeps the Transform first in the
    // list.
    go->mComponents.push_back(std::move(transform));
    if (st.buildDepth > 0) {
        go->mBuilding = true;
        st.building.push_back(go);
    }
    st.objects.push_back(std::move(owned));
    // An empty ref means no parent was asked for; a ref that is set but tests false points at a
    // destroyed one, and only that case warns.
    if (!parent.IsEmpty() && !parent) {
        Log::Warning("Engine", "GameObject {} created under a destroyed parent: made a root", go->mName);
    } else if (parent) {
        go->mTransform->SetParent(parent, ReparentMode::KeepLocal);
    }
    return Ref<GameObject>(go);
}

Ref<GameObject> GameObject::Find(std::string_view nameOrPath) {
    const size_t slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        for (const auto& go : S().objects) {
            if (!go->IsDestroyed() && go->mName == nameOrPath && go->ActiveInHierarchy()) return Ref<GameObject>(go.get());
        }
        return {};
    }
    // A leading slash names a root: "/root" or "/root/child".
    if (slash == 0) nameOrPath.remove_prefix(1);
    const size_t split = nameOrPath.find('/');
    std::string_view rootName = nameOrPath.substr(0, split);
    // "a/b/c" gives root "a" and rest "b/c"; "/a" and "a/" both leave rest empty, so the root
    // itself is the answer.
    std::string_view rest = split == std::string_view::npos ? std::string_view{} : nameOrPath.substr(split + 1);
    for (const auto& go : S().objects) {
        // A root has no ancestors, so its own flag settles its activity. When the rest of the path
        // fails under one root, the search goes on to the next root of the same name.
        if (go->IsDestroyed() || go->mTransform->Parent() || go->mName != rootName || !go->mActiveSelf) continue;
        if (rest.empty()) return Ref<GameObject>(go.get());
        Ref<Transform> t = go->mTransform->Find(rest);
        if (t && t->GetGameObject().ActiveInHierarchy()) return Ref<GameObject>(&t->GetGameObject());
    }
    return {};
}

bool GameObject::ActiveInHierarchy() const {
    if (IsDestroyed()) return false;
    for (const Transform* t = mTransform; t; t = t->Parent()) {
        if (!t->GetGameObject().mActiveSelf) return false;
    }
    return true;
}

void GameObject::SetActive(bool active) {
    TB_ASSERT(MainThread::IsCurrent(), "SetActive off the main thread");
    if (mActiveSelf == active || IsDestroyed()) return;
    // Set before the sync, which reads the objects' activity. Under an inactive ancestor the flag
    // changes, but ActiveInHierarchy stays false.
    mActiveSelf = active;
    detail::SyncTree(*this);
}

std::string GameObject::SceneName() const {
    // A child's own scene id may be stale, so the root's is read.
    const int id = detail::RootOf(const_cast<GameObject&>(*this)).mSceneId;
    if (id == detail::kPersistentSceneId) return detail::kPersistentSceneName;
    for (const auto& rec : S().loadedScenes) {
        if (rec.id == id) return rec.name;
    }
    return {};
}

void GameObject::AttachComponent(std::unique_ptr<Component> component) {
    TB_ASSERT(MainThread::IsCurrent(), "AddComponent off the main thread");
    // The owner must be set before the sync below, since Awake and OnEnable can run there and may
    // use the object.
    Access::OwnerOf(*component) = this;
    Component* raw = component.get();
    mComponents.push_back(std::move(component));
    detail::TreeChanged();
    if (auto* b = dynamic_cast<Behaviour*>(raw)) {
        S().behaviours.push_back(b);
        detail::SyncBehaviour(*b);
    }
}

BuildScope::BuildScope() { ++S().buildDepth; }

BuildScope::~BuildScope() {
    auto& st = S();
    // Only the outermost scope goes on: with two open, the inner close takes the depth from 2 to 1
    // and returns.
    if (--st.buildDepth > 0) return;
    // Taken out, since the syncs below may build more (nested scopes then
    // fill a list of their own).
    std::vector<GameObject*> built = std::move(st.building);
    st.building = std::move(st.spareBuilding);
    st.building.clear();
    // Every flag is cleared before the first sync, so a callback that reaches a later object of
    // the same build does not find it still marked as building.
    for (GameObject* go : built) Access::Building(*go) = false;
    for (GameObject* go : built) {
        // An object may have been destroyed during the build or by an earlier object's callback.
        if (!go->IsDestroyed()) detail::SyncObject(*go);
    }
    built.clear();
    // A scope opened by those callbacks may have handed back a list already; the one with the
    // larger capacity is kept.
    if (st.spareBuilding.capacity() < built.capacity()) st.spareBuilding = std::move(built);
}

namespace detail {

namespace {
std::uint64_t gTreeVersion = 1;
}  // namespace

std::uint64_t TreeVersion() { return gTreeVersion; }
void TreeChanged() { ++gTreeVersion; }

// The result is a copy, so creating objects while walking it is fine, but its raw pointers hold
// only until destroyed objects are released.
std::vector<GameObject*> LoadedObjects(FindInactive inactive) {
    std::vector<GameObject*> out;
    for (const auto& go : S().objects) {
        if (go->IsDestroyed()) continue;
        if (inactive == FindInactive::Exclude && !go->ActiveInHierarchy()) continue;
        out.push_back(go.get());
    }
    return out;
}

}  // namespace detail

}  // namespace engine
