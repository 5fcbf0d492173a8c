#include "engine/core/engine.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/main_thread.h"

namespace engine {

namespace detail {

namespace {
// Never deleted at exit: destructors of game components may still log or
// call the engine while statics go down.
State* gState = new State();
}  // namespace

State& S() { return *gState; }

void ResetState() {
    State* old = gState;
    // Installed before the old state is torn down, so a destructor that calls S() reaches a live
    // state and not the one being deleted.
    gState = new State();
    // Routine frames first: their locals may point at components.
    for (auto& t : old->routines) {
        t->running = false;
        t->routine = Routine();
    }
    delete old;
}

}  // namespace detail

using detail::Access;
using detail::S;

namespace {

struct ModuleHook {
    std::string key;
    FramePhase phase;
    detail::HookFn fn;
};

std::vector<ModuleHook>& ModuleHooks() {
    static std::vector<ModuleHook> hooks;
    return hooks;
}

void RunHooks(FramePhase phase) {
    // The hooks as the phase began, in a list that keeps its memory from
    // frame to frame; one taken by a nested run (a hook that steps a fixed
    // step) leaves that run a list of its own.
    static std::vector<detail::HookFn> spare;
    std::vector<detail::HookFn> fns = std::move(spare);
    fns.clear();
    for (const auto& h : ModuleHooks()) {
        if (h.phase == phase) fns.push_back(h.fn);
    }
    for (const auto& h : S().hooks) {
        if (h.phase == phase) fns.push_back(h.fn);
    }
    for (const auto& fn : fns) detail::RunSafely("Frame hook", *fn);
    fns.clear();
    if (fns.capacity() > spare.capacity()) spare = std::move(fns);
}

// Calls `call` on every started, active and enabled behaviour that existed
// when the phase began, in creation order; `noOp` is the phase's flag of
// behaviours known not to override it.
void ForEachRunning(const char* what, void (*call)(Behaviour&), std::uint8_t noOp) {
    auto& st = S();
    constexpr std::uint8_t kRunning = Access::kStarted | Access::kDelivered;
    const size_t n = st.behaviours.size();
    for (size_t i = 0; i < n; ++i) {
        if ((st.behaviourFlags[i] & (kRunning | noOp)) != kRunning) continue;
        Behaviour* b = st.behaviours[i];
        if (b->IsDestroyed()) continue;
        detail::CallSafely(*b, what, call);
        // Its memory stays until the end of the frame, destroyed or not.
        if (Access::SkipsPhase(*b, noOp)) Access::NoteFlags(*b);
    }
}

void AdvanceTime(double delta) {
    auto& st = S();
    delta = std::max(0.0, delta);
    st.frameCount += 1;
    st.unscaledDeltaTime = static_cast<float>(delta);
    st.deltaTime = static_cast<float>(delta * st.timeScale);
    st.realtime += delta;
    st.gameTime += delta * st.timeScale;
    while (st.fixedTime + st.fixedDeltaTime <= st.gameTime + detail::kTimeEpsilon) {
        st.fixedTime += st.fixedDeltaTime;
        st.inFixedStep = true;
        ForEachRunning("FixedUpdate", &Access::CallFixedUpdate, Access::kNoFixedUpdate);
        RunHooks(FramePhase::FixedStep);
        st.inFixedStep = false;
    }
}

void StartPending() {
    // Repeated: a Start may create or enable behaviours that start this frame too.
    for (bool startedAny = true; startedAny;) {
        startedAny = false;
        auto& st = S();
        for (size_t i = 0; i < st.behaviours.size(); ++i) {
            if ((st.behaviourFlags[i] & (Access::kStarted | Access::kDelivered)) != Access::kDelivered) continue;
            Behaviour* b = st.behaviours[i];
            if (b->IsDestroyed()) continue;
            Access::SetStarted(*b);
            startedAny = true;
            detail::CallSafely(*b, "Start", &Access::CallStart);
        }
    }
}

void RunDelayedDestroys() {
    auto& st = S();
    // Kept for its capacity (only Step gets here, once a frame).
    static std::vector<Ref<Object>> due;
    due.clear();
    // Due objects are collected first and destroyed afterwards, so nothing Destroy sets off can
    // touch delayedDestroys while erase_if is rearranging it.
    std::erase_if(st.delayedDestroys, [&](const detail::DelayedDestroy& d) {
        if (!d.object) return true;
        if (d.due > st.gameTime + detail::kTimeEpsilon) return false;
        due.push_back(d.object);
        return true;
    });
    for (const auto& r : due) Object::Destroy(r);
    due.clear();
}

}  // namespace

void Engine::Reset() {
    TB_ASSERT(!S().inStep, "Engine::Reset inside a frame");
    MainThread::MarkCurrent();
    MainThread::Reset();
    detail::ResetState();
}

void Engine::Step(double deltaSeconds) {
    TB_ASSERT(MainThread::IsCurrent(), "Engine::Step off the main thread");
    TB_ASSERT(!S().inStep, "Engine::Step inside a frame");
    S().inStep = true;
    MainThread::RunPending();                                      // 1
    detail::ApplySceneOps();                                       // 2
    AdvanceTime(deltaSeconds);                                     // 3
    RunHooks(FramePhase::PreUpdate);
    StartPending();                                                // 4
    ForEachRunning("Update", &Access::CallUpdate, Access::kNoUpdate);  // 5
    detail::RunTimers();                                           // 6
    detail::RunRoutines();                                         // 7
    ForEachRunning("LateUpdate", &Access::CallLateUpdate, Access::kNoLateUpdate);  // 8
    RunHooks(FramePhase::Draw);
    RunHooks(FramePhase::EndOfFrame);
    RunDelayedDestroys();
    detail::ReleaseGarbage();
    S().inStep = false;
}

std::int64_t Engine::Run(FrameClock& clock, const RunOptions& options) {
    MainThread::MarkCurrent();
    std::int64_t frames = 0;
    while (!Application::IsQuitRequested()) {
        if (options.maxFrames >= 0 && frames >= options.maxFrames) break;
        if (options.maxSeconds >= 0.0 && Time::RealtimeSinceStartup() >= options.maxSeconds) break;
        if (options.keepRunning && !options.keepRunning()) break;
        Step(clock.NextFrame());
        ++frames;
    }
    return frames;
}

HookId Engine::AddHook(FramePhase phase, std::function<void()> fn) {
    const HookId id = S().nextHookId++;
    S().hooks.push_back({id, phase, std::make_shared<const std::function<void()>>(std::move(fn))});
    return id;
}

void Engine::RemoveHook(HookId id) {
    std::erase_if(S().hooks, [id](const detail::Hook& h) { return h.id == id; });
}

void Engine::SetModuleHook(const char* key, FramePhase phase, std::function<void()> fn) {
    auto& hooks = ModuleHooks();
    if (!fn) {
        std::erase_if(hooks, [key](const ModuleHook& h) { return h.key == key; });
        return;
    }
    auto shared = std::make_shared<const std::function<void()>>(std::move(fn));
    for (auto& h : hooks) {
        if (h.key == key) {
            h.phase = phase;
            h.fn = std::move(shared);
            return;
        }
    }
    hooks.push_back({key, phase, std::move(shared)});
}

bool Engine::InStep() { return S().inStep; }

}  // namespace engine
