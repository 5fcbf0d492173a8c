// Activation, awakening and destruction of objects and behaviours.

#include <algorithm>

#include "engine/core/engine_state.h"
#include "engine/core/scratch_list.h"

namespace engine::detail {

// Keeps behaviours' callbacks in step with the state of their objects, and destroys in two phases.
// SyncTree takes a snapshot of a subtree and passes each live object through SyncObject to
// SyncBehaviour, which compares the wanted state with the one last delivered and calls back only
// on a difference. DestroyNow marks objects dead and runs their last callbacks but frees nothing;
// it sets the garbage flag, on which ReleaseGarbage later compacts the engine's lists and frees
// the memory. Callbacks go through CallSafely, so one that throws is logged and the others still
// run.
void CallSafely(Behaviour& b, const char* what, void (*call)(Behaviour&)) {
    try {
        call(b);
    } catch (const std::exception& e) {
        Log::Error("Engine", "{} of {} threw: {}", what, b.Name(), e.what());
    } catch (...) {
        Log::Error("Engine", "{} of {} threw", what, b.Name());
    }
}

void RunSafely(const char* what, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error("Engine", "{} threw: {}", what, e.what());
    } catch (...) {
        Log::Error("Engine", "{} threw", what);
    }
}

GameObject& RootOf(GameObject& go) {
    Transform* t = &go.GetTransform();
    while (t->Parent()) t = t->Parent();
    return t->GetGameObject();
}

void SyncBehaviour(Behaviour& b) {
    if (b.IsDestroyed()) return;
    GameObject& go = b.GetGameObject();
    // Nothing is delivered while the object is being built; Awake waits for a later sync.
    if (Access::Building(go)) return;
    if (!Access::Awoken(b) && go.ActiveInHierarchy()) {
        // Set before the call, so a sync entered again from inside Awake does not wake it twice,
        // and an Awake that throws is not retried.
        Access::Awoken(b) = true;
        CallSafely(b, "Awake", &Access::CallAwake);
        if (b.IsDestroyed()) return;
    }
    // Read afresh because Awake may have deactivated the object: then `want` is false, nothing was
    // delivered, and neither OnEnable nor OnDisable runs.
    const bool active = go.ActiveInHierarchy();
    const bool want = active && b.Enabled() && Access::Awoken(b);
    const bool delivered = Access::EnableDelivered(b);
    if (want && !delivered) {
        // Recorded before the call: if OnEnable leads to a nested sync that finds the behaviour
        // disabled, that sync sees the delivery and sends the matching OnDisable.
        Access::SetEnableDelivered(b, true);
        CallSafely(b, "OnEnable", &Access::CallOnEnable);
    } else if (!want && delivered) {
        Access::SetEnableDelivered(b, false);
        CallSafely(b, "OnDisable", &Access::CallOnDisable);
    }
    // Routines depend on the object being active, not on Enabled: disabling a behaviour on an
    // active object does not stop them here.
    if (!b.IsDestroyed() && !go.ActiveInHierarchy()) StopRoutines(b);
}

void SyncObject(GameObject& go) {
    auto& comps = Access::ComponentsOf(go);
    // By index: a callback may add components to this object.
    for (size_t i = 0; i < comps.size() && !go.IsDestroyed(); ++i) {
        if (auto* b = dynamic_cast<Behaviour*>(comps[i].get())) SyncBehaviour(*b);
    }
}

// Fills `out` with parents ahead of their children. For A with children B and C, and D under B, it
// grows from A to A B C, then to A B D C.
void Subtree(GameObject& root, std::vector<GameObject*>& out) {
    out.assign(1, &root);
    for (size_t i = 0; i < out.size(); ++i) {
        // Preorder: insert each node's children right after it.
        const auto& children = out[i]->GetTransform().Children();
        if (children.empty()) continue;
        // The insertion may reallocate `out`, so the copy goes through the returned iterator; the
        // null placeholders are all overwritten.
        const auto at = out.insert(out.begin() + static_cast<std::ptrdiff_t>(i) + 1, children.size(), nullptr);
        std::transform(children.begin(), children.end(), at, [](Transform* c) { return &c->GetGameObject(); });
    }
}

void SyncTree(GameObject& root) {
    // A snapshot: callbacks may reparent or destroy parts of the tree.
    ScratchList<GameObject*> tree;
    Subtree(root, *tree);
    for (GameObject* go : *tree) {
        // The pointers in the snapshot stay readable after DestroyNow, which only clears the alive
        // flag, so this test can skip objects an earlier callback destroyed.
        if (!go->IsDestroyed()) SyncObject(*go);
    }
}

namespace {

void MarkDestroyed(Object& o) { Access::AnchorOf(o)->alive = false; }

void Detach(Transform& t) {
    // A reference to the field itself, so the assignment below really unlinks the child.
    Transform*& parent = Access::ParentOf(t);
    if (!parent) return;
    auto& siblings = Access::ChildrenOf(*parent);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &t), siblings.end());
    parent = nullptr;
    Access::ForgetWorld(t);
}

void Retire(Behaviour& b) {
    // Timers and routines go first, so OnDisable runs with the old ones already cancelled.
    CancelTimers(b);
    StopRoutines(b);
    if (Access::EnableDelivered(b)) {
        Access::SetEnableDelivered(b, false);
        CallSafely(b, "OnDisable", &Access::CallOnDisable);
    }
}

}  // namespace

void DestroyNow(Object& object) {
    if (object.IsDestroyed()) return;
    auto& st = S();
    st.garbage = true;
    Access::StructureChanged();
    if (auto* go = dynamic_cast<GameObject*>(&object)) {
        // Absent at once, the whole tree; callbacks run afterwards and see
        // the world as it will be.
        ScratchList<GameObject*> tree;
        Subtree(*go, *tree);
        for (GameObject* g : *tree) {
            MarkDestroyed(*g);
            for (auto& c : Access::ComponentsOf(*g)) MarkDestroyed(*c);
        }
        Detach(go->GetTransform());
        // Collected before any callback runs, since a callback that adds components could
        // invalidate a walk over the component lists.
        ScratchList<Behaviour*> behaviours;
        for (GameObject* g : *tree) {
            for (auto& c : Access::ComponentsOf(*g)) {
                if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours->push_back(b);
            }
        }
        // Two passes: every OnDisable due in the tree comes before the first OnDestroy. A
        // behaviour that never woke gets no OnDestroy.
        for (Behaviour* b : *behaviours) Retire(*b);
        for (Behaviour* b : *behaviours) {
            if (Access::Awoken(*b)) CallSafely(*b, "OnDestroy", &Access::CallOnDestroy);
        }
        return;
    }
    auto* component = dynamic_cast<Component*>(&object);
    TB_ASSERT(component != nullptr, "Destroy of an unknown object kind");
    TB_ASSERT(dynamic_cast<Transform*>(component) == nullptr, "a Transform cannot be destroyed alone");
    MarkDestroyed(*component);
    if (auto* b = dynamic_cast<Behaviour*>(component)) {
        Retire(*b);
        if (Access::Awoken(*b)) CallSafely(*b, "OnDestroy", &Access::CallOnDestroy);
    }
}

void ReleaseGarbage() {
    auto& st = S();
    if (!st.garbage) return;
    // Cleared before the work, so a destruction triggered by a destructor below sets it again for
    // the next call.
    st.garbage = false;
    SweepRoutines();
    // The timer, behaviour and building lists are purged while the dead objects still exist,
    // because IsDestroyed has to read them.
    std::erase_if(st.timers, [](const auto& t) { return t->dead; });
    {
        // The flags move with their behaviours, which learn their new places.
        size_t kept = 0;
        for (size_t i = 0; i < st.behaviours.size(); ++i) {
            Behaviour* b = st.behaviours[i];
            if (b->IsDestroyed()) continue;
            st.behaviours[kept] = b;
            st.behaviourFlags[kept] = st.behaviourFlags[i];
            // With behaviours in slots 0, 1 and 2 and the middle one dead, the last moves to slot
            // 1 together with its flags, and both lists shrink to 2.
            Access::SlotOf(*b) = kept++;
        }
        st.behaviours.resize(kept);
        st.behaviourFlags.resize(kept);
    }
    std::erase_if(st.building, [](GameObject* g) { return g->IsDestroyed(); });

    // Moved out first, so destructors that call back into the engine find
    // its lists consistent.
    ScratchList<std::unique_ptr<Component>> deadComponentList;
    ScratchList<std::unique_ptr<GameObject>> deadObjectList;
    std::vector<std::unique_ptr<Component>>& deadComponents = *deadComponentList;
    std::vector<std::unique_ptr<GameObject>>& deadObjects = *deadObjectList;
    auto& objects = st.objects;
    size_t keep = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->IsDestroyed()) {
            // A dead object takes its components along; only dead components of surviving objects
            // are moved out one by one.
            deadObjects.push_back(std::move(objects[i]));
            continue;
        }
        auto& comps = Access::ComponentsOf(*objects[i]);
        for (auto& c : comps) {
            if (c->IsDestroyed()) deadComponents.push_back(std::move(c));
        }
        std::erase_if(comps, [](const auto& c) { return c == nullptr; });
        if (keep != i) objects[keep] = std::move(objects[i]);
        ++keep;
    }
    objects.resize(keep);
    // Components go before objects, so the surviving object a component belonged to is still there
    // during its destructor.
    deadComponents.clear();
    deadObjects.clear();
}

}  // namespace engine::detail
