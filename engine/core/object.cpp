/*
 * Implements object identity and the entry points for destroying, keeping and instantiating
 * objects. Every object shares an anchor with its Refs, and the anchor's alive flag is what
 * IsDestroyed and the Refs read. Delayed destruction only queues an entry in the engine state,
 * while Instantiate runs a prefab's builder inside a BuildScope.
 */
#include "engine/core/object.h"

#include "engine/core/engine_state.h"
#include "engine/core/main_thread.h"
#include "engine/core/prefab.h"

namespace engine {

namespace {
std::uint64_t gNextInstanceId = 0;
}

// The counter is raised before use, so the first id is 1 and 0 is never given out.
Object::Object() : mAnchor(std::make_shared<detail::Anchor>()), mInstanceId(++gNextInstanceId) {
    mAnchor->object = this;
}

Object::~Object() {
    // Refs can keep the anchor longer than the object lives, so it is marked dead here whichever
    // way the deletion came about.
    mAnchor->alive = false;
    mAnchor->object = nullptr;
}

void Object::Destroy(Object* object) {
    TB_ASSERT(MainThread::IsCurrent(), "Destroy off the main thread");
    if (!object || object->IsDestroyed()) return;
    detail::DestroyNow(*object);
}

void Object::Destroy(Object* object, float seconds) {
    if (seconds <= 0.0f) {
        Destroy(object);
        return;
    }
    if (!object || object->IsDestroyed()) return;
    // At game time 10 with 2 seconds the entry falls due at 12. A Ref is stored because the object
    // may be destroyed sooner by other means.
    detail::S().delayedDestroys.push_back({Ref<Object>(object), detail::S().gameTime + seconds});
}

void Object::DontDestroyOnLoad(Object* object) {
    if (!object || object->IsDestroyed()) return;
    GameObject* go = dynamic_cast<GameObject*>(object);
    if (!go) {
        if (auto* c = dynamic_cast<Component*>(object)) go = &c->GetGameObject();
    }
    if (!go) return;
    detail::Access::SceneIdOf(detail::RootOf(*go)) = detail::kPersistentSceneId;
}

Ref<GameObject> Object::Instantiate(const std::shared_ptr<Prefab>& prefab) { return Instantiate(prefab, Ref<Transform>()); }

Ref<GameObject> Object::Instantiate(const std::shared_ptr<Prefab>& prefab, const Ref<Transform>& parent) {
    TB_ASSERT(prefab != nullptr, "Instantiate of a null prefab");
    TB_ASSERT(MainThread::IsCurrent(), "Instantiate off the main thread");
    // An empty parent is a plain request for a root; only a parent that was set and has since been
    // destroyed earns the warning.
    if (!parent.IsEmpty() && !parent) {
        Log::Warning("Engine", "Instantiate of {} under a destroyed parent: built as a root", prefab->Name());
    }
    Ref<GameObject> root;
    {
        BuildScope scope;
        if (prefab->GetBuilder()) root = prefab->GetBuilder()();
        // Parenting happens before the scope closes, so the new objects already have their parent
        // when they awake.
        if (root && parent) root->GetTransform().SetParent(parent, ReparentMode::KeepLocal);
    }
    return root;
}

std::shared_ptr<Prefab> Prefab::Create(std::string name, Builder builder) {
    return std::make_shared<Prefab>(std::move(name), std::move(builder));
}

}  // namespace engine
