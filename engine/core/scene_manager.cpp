/*
 * Keeps the scene registry and applies queued loads and unloads. The public calls only append to a
 * queue, and ApplySceneOps works through it in order. Each load gets a fresh scene id; root
 * objects carry such ids, so scenes are torn down by id and not by name. Records of loaded scenes,
 * the active id and the id being built all live in the shared engine state.
 */
#include "engine/core/scene_manager.h"

#include <algorithm>

#include "engine/core/engine_state.h"
#include "engine/core/main_thread.h"

namespace engine {

using detail::S;

void SceneManager::RegisterScene(std::string name, Builder builder) {
    S().sceneBuilders[std::move(name)] = std::move(builder);
}

bool SceneManager::IsRegistered(std::string_view name) { return S().sceneBuilders.count(name) > 0; }

void SceneManager::LoadScene(std::string name, LoadSceneMode mode) {
    TB_ASSERT(MainThread::IsCurrent(), "LoadScene off the main thread");
    S().pendingSceneOps.push_back({detail::PendingSceneOp::Kind::Load, std::move(name), mode});
}

void SceneManager::UnloadScene(std::string name) {
    TB_ASSERT(MainThread::IsCurrent(), "UnloadScene off the main thread");
    // The mode is only a filler here, as ApplySceneOps passes just the name to Unload.
    S().pendingSceneOps.push_back({detail::PendingSceneOp::Kind::Unload, std::move(name), LoadSceneMode::Additive});
}

std::vector<std::string> SceneManager::LoadedSceneNames() {
    std::vector<std::string> out;
    for (const auto& rec : S().loadedScenes) out.push_back(rec.name);
    return out;
}

bool SceneManager::IsLoaded(std::string_view name) {
    const auto& l = S().loadedScenes;
    return std::any_of(l.begin(), l.end(), [&](const auto& r) { return r.name == name; });
}

std::string SceneManager::ActiveSceneName() {
    // While the active id belongs to the unlisted start scene no record matches, and the result is
    // an empty string.
    for (const auto& rec : S().loadedScenes) {
        if (rec.id == S().activeSceneId) return rec.name;
    }
    return {};
}

Event<const std::string&, LoadSceneMode>& SceneManager::SceneLoaded() { return S().sceneLoaded; }

namespace detail {

namespace {

// Destroys the root objects of the scenes `doomed` selects.
template <typename Pred>
void DestroySceneObjects(Pred doomed) {
    // Roots are gathered before anything is destroyed, because OnDestroy code may create objects
    // and change the list being walked.
    std::vector<GameObject*> roots;
    for (const auto& go : S().objects) {
        // Children are skipped because they go with their root, whose scene id decides for the
        // whole tree.
        if (go->IsDestroyed() || go->GetTransform().Parent()) continue;
        if (doomed(Access::SceneIdOf(*go))) roots.push_back(go.get());
    }
    for (GameObject* go : roots) DestroyNow(*go);
}

void Load(const std::string& name, LoadSceneMode mode) {
    auto& st = S();
    auto it = st.sceneBuilders.find(name);
    // The name is looked up when the load is applied, so a scene registered after LoadScene but
    // before then is found. Returning here, ahead of any teardown, leaves the current scenes in
    // place when the name is unknown.
    if (it == st.sceneBuilders.end()) {
        Log::Error("Engine", "Scene not registered|{}", name);
        return;
    }
    const SceneManager::Builder builder = it->second;  // a copy: the builder may register scenes
    if (mode == LoadSceneMode::Single) {
        DestroySceneObjects([](int id) { return id != kPersistentSceneId; });
        st.loadedScenes.clear();
    }
    // Loading one name twice additively gives two ids, for example 4 and 5, and so two separate
    // records.
    const int id = st.nextSceneId++;
    st.loadedScenes.push_back({id, name});
    // The active scene changes before the builder runs, so the builder already sees the new scene
    // as active.
    if (mode == LoadSceneMode::Single) st.activeSceneId = id;

    const bool outerBuilding = st.buildingScene;
    const int outerId = st.buildSceneId;
    st.buildingScene = true;
    st.buildSceneId = id;
    {
        // The inner block ends the BuildScope before the build fields are restored, so the objects
        // awake while this scene id is still the one being built.
        BuildScope scope;
        if (builder) RunSafely("Scene builder", builder);
    }
    st.buildingScene = outerBuilding;
    st.buildSceneId = outerId;
    // A throwing subscriber is logged here so that the remaining queued operations still run.
    try {
        st.sceneLoaded.Raise(name, mode);
    } catch (const std::exception& e) {
        Log::Error("Engine", "SceneLoaded subscriber threw: {}", e.what());
    }
}

void Unload(const std::string& name) {
    auto& st = S();
    // The name may be loaded several times, and all of its instances are unloaded together.
    std::vector<int> ids;
    for (const auto& rec : st.loadedScenes) {
        if (rec.name == name) ids.push_back(rec.id);
    }
    if (ids.empty()) {
        Log::Warning("Engine", "Unload of a scene that is not loaded|{}", name);
        return;
    }
    auto doomed = [&](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    DestroySceneObjects(doomed);
    std::erase_if(st.loadedScenes, [&](const SceneRecord& r) { return doomed(r.id); });
    // With scenes 3 and 5 loaded and 3 active, unloading 3 makes 5 active. With none left, the
    // start scene takes over. The records must be erased first, or front() could name a scene that
    // has just gone.
    if (doomed(st.activeSceneId)) st.activeSceneId = st.loadedScenes.empty() ? kStartSceneId : st.loadedScenes.front().id;
}

}  // namespace

void ApplySceneOps() {
    // Loads asked for while these apply wait for the next frame.
    std::vector<PendingSceneOp> ops = std::move(S().pendingSceneOps);
    // A moved-from vector is only guaranteed to be valid, not empty, so it is cleared before
    // operations can queue new entries.
    S().pendingSceneOps.clear();
    for (const auto& op : ops) {
        if (op.kind == PendingSceneOp::Kind::Load) Load(op.name, op.mode);
        else Unload(op.name);
    }
}

}  // namespace detail

}  // namespace engine
