#pragma once

// Internal to engine/core: the one place all engine state lives, and the
// helpers the core's files share. Not for use outside engine/core.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"

namespace engine::detail {

inline constexpr int kStartSceneId = 0;
inline constexpr int kPersistentSceneId = -1;
inline constexpr const char* kPersistentSceneName = "DontDestroyOnLoad";
// Absorbs rounding when sums of frame deltas are compared with due times
// (delays arrive as floats: 0.1f is 1.5e-9 off).
inline constexpr double kTimeEpsilon = 1e-6;

struct SceneRecord {
    int id = 0;
    std::string name;
};

struct PendingSceneOp {
    enum class Kind { Load, Unload } kind = Kind::Load;
    std::string name;
    LoadSceneMode mode = LoadSceneMode::Single;
};

struct Timer {
    Behaviour* host = nullptr;
    std::string name;
    double due = 0.0;
    double interval = -1.0;  // < 0: once
    std::function<void()> fn;
    bool dead = false;
};

struct RoutineTask {
    enum class Wait { Frame, Seconds, Handle };
    Routine routine;
    Behaviour* host = nullptr;
    Wait wait = Wait::Frame;
    std::int64_t yieldFrame = 0;
    double due = 0.0;
    std::shared_ptr<RoutineTask> target;
    bool running = true;
    bool ended = false;
    bool executing = false;
};

// Shared, so that a phase can run the hooks from a list taken at its start
// (a hook may add or remove hooks) without copying their closures.
using HookFn = std::shared_ptr<const std::function<void()>>;

struct Hook {
    HookId id = 0;
    FramePhase phase = FramePhase::PreUpdate;
    HookFn fn;
};

struct DelayedDestroy {
    Ref<Object> object;
    double due = 0.0;
};

// NOTE: members are destroyed in reverse order: routines and timers (whose
// closures may point at components) go before the objects.
struct State {
    std::vector<std::unique_ptr<GameObject>> objects;  // creation order
    std::vector<Behaviour*> behaviours;               // creation order
    // Beside each behaviour, its started and delivered flags: the frame's
    // passes over every behaviour read these bytes, not the behaviours.
    std::vector<std::uint8_t> behaviourFlags;
    bool garbage = false;                              // something awaits release

    std::map<std::string, SceneManager::Builder, std::less<>> sceneBuilders;
    std::vector<SceneRecord> loadedScenes;
    std::vector<PendingSceneOp> pendingSceneOps;
    int activeSceneId = kStartSceneId;
    int buildSceneId = kStartSceneId;
    bool buildingScene = false;
    int nextSceneId = 1;
    Event<const std::string&, LoadSceneMode> sceneLoaded;

    int buildDepth = 0;
    std::vector<GameObject*> building;
    // A list a finished build scope handed back, for the next one to fill:
    // instantiating costs no allocation for it.
    std::vector<GameObject*> spareBuilding;

    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    double gameTime = 0.0;
    double realtime = 0.0;
    double fixedTime = 0.0;
    double fixedDeltaTime = 0.02;
    float timeScale = 1.0f;
    std::int64_t frameCount = 0;
    bool inFixedStep = false;
    bool inStep = false;

    int targetFrameRate = Application::kDefaultFrameRate;
    bool quitRequested = false;

    std::vector<Hook> hooks;
    HookId nextHookId = 1;
    std::vector<DelayedDestroy> delayedDestroys;

    std::vector<std::unique_ptr<Timer>> timers;
    std::vector<std::shared_ptr<RoutineTask>> routines;
};

State& S();
void ResetState();


// Reaches the private parts of the core's classes.
struct Access {
    static std::shared_ptr<Anchor>& AnchorOf(Object& o) { return o.mAnchor; }
    static GameObject*& OwnerOf(Component& c) { return c.mGameObject; }
    static bool& Building(GameObject& g) { return g.mBuilding; }
    static int& SceneIdOf(GameObject& g) { return g.mSceneId; }
    static Transform*& TransformOf(GameObject& g) { return g.mTransform; }
    static std::vector<std::unique_ptr<Component>>& ComponentsOf(GameObject& g) { return g.mComponents; }
    static std::unique_ptr<GameObject> NewGameObject(std::string name) {
        return std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    }
    static Transform*& ParentOf(Transform& t) { return t.mParent; }
    static void ForgetWorld(Transform& t) { t.ForgetWorld(); }
    static void StructureChanged() { ++GameObject::sStructureVersion; }
    static std::vector<Transform*>& ChildrenOf(Transform& t) { return t.mChildren; }

    static bool& Awoken(Behaviour& b) { return b.mAwoken; }
    static bool EnableDelivered(const Behaviour& b) { return b.mEnableDelivered; }
    static bool Started(const Behaviour& b) { return b.mStarted; }
    static void SetEnableDelivered(Behaviour& b, bool delivered) {
        b.mEnableDelivered = delivered;
        NoteFlags(b);
    }
    static void SetStarted(Behaviour& b) {
        b.mStarted = true;
        NoteFlags(b);
    }
    static std::size_t& SlotOf(Behaviour& b) { return b.mSlot; }
    static constexpr std::uint8_t kStarted = 1;
    static constexpr std::uint8_t kDelivered = 2;
    static constexpr std::uint8_t kNoUpdate = Behaviour::kNoUpdate;
    static constexpr std::uint8_t kNoLateUpdate = Behaviour::kNoLateUpdate;
    static constexpr std::uint8_t kNoFixedUpdate = Behaviour::kNoFixedUpdate;
    static bool SkipsPhase(const Behaviour& b, std::uint8_t phase) { return (b.mNoOps & phase) != 0; }
    static void NoteFlags(Behaviour& b);

    static void CallAwake(Behaviour& b) { b.Awake(); }
    static void CallOnEnable(Behaviour& b) { b.OnEnable(); }
    static void CallStart(Behaviour& b) { b.Start(); }
    static void CallUpdate(Behaviour& b) { b.Update(); }
    static void CallLateUpdate(Behaviour& b) { b.LateUpdate(); }
    static void CallFixedUpdate(Behaviour& b) { b.FixedUpdate(); }
    static void CallOnDisable(Behaviour& b) { b.OnDisable(); }
    static void CallOnDestroy(Behaviour& b) { b.OnDestroy(); }

    static RoutineHandle MakeHandle(std::shared_ptr<RoutineTask> t) { return RoutineHandle(std::move(t)); }
    static const std::shared_ptr<RoutineTask>& TaskOf(const RoutineHandle& h) { return h.mTask; }
};

inline void Access::NoteFlags(Behaviour& b) {
    // A behaviour of a state that Engine::Reset let go is in no list.
    State& st = S();
    if (b.mSlot >= st.behaviours.size() || st.behaviours[b.mSlot] != &b) return;
    st.behaviourFlags[b.mSlot] =
        static_cast<std::uint8_t>((b.mStarted ? kStarted : 0) | (b.mEnableDelivered ? kDelivered : 0) | b.mNoOps);
}

// Runs one life-cycle call; an exception is logged and swallowed so one
// faulty behaviour cannot stop the frame.
void CallSafely(Behaviour& b, const char* what, void (*call)(Behaviour&));
void RunSafely(const char* what, const std::function<void()>& fn);

// Brings a behaviour's Awake/OnEnable/OnDisable state in line with its
// object's activity and its enabled flag.
void SyncBehaviour(Behaviour& b);
void SyncObject(GameObject& go);
// The object and its descendants, preorder, into `out` (cleared first).
void Subtree(GameObject& root, std::vector<GameObject*>& out);
void SyncTree(GameObject& root);

void DestroyNow(Object& object);
void CancelTimers(Behaviour& b);
void StopRoutines(Behaviour& b);
void ApplySceneOps();
void RunTimers();
void RunRoutines();
void SweepRoutines();
void ReleaseGarbage();
GameObject& RootOf(GameObject& go);

}  // namespace engine::detail
