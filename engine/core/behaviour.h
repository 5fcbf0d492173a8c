#pragma once

// A component with per-frame logic, an enabled flag, timers and routines.
//
// Life cycle, in this order: Awake (once, when its object is first active),
// OnEnable (each time it becomes active and enabled), Start (once, in step 4
// of the first frame it is active and enabled), Update, LateUpdate and
// FixedUpdate while active and enabled, OnDisable, OnDestroy (only if it
// had awoken). Behaviours are updated in creation order. An exception that
// escapes one of these is logged and the frame goes on.
//
// Timers are keyed by name. They keep running while the object is inactive
// or the behaviour disabled, and end when the behaviour is destroyed. They
// run in step 6 of a frame, in the order they were started; a repeating
// timer that fell behind ticks once for each interval that passed.

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"

namespace engine {

class Behaviour : public Component {
public:
    ~Behaviour() override;

    bool Enabled() const { return mEnabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    // Calls fn once after `delay` seconds of game time.
    void Invoke(std::string name, float delay, std::function<void()> fn);
    // Calls fn after `delay`, then every `interval` (> 0) seconds. With
    // delay 0 the first tick comes in step 6 of the frame it was started in
    // (the next frame's when started after step 6).
    void InvokeRepeating(std::string name, float delay, float interval, std::function<void()> fn);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;
    bool IsInvoking() const;

    // Runs the routine to its first co_yield now and hands it to the engine.
    // On an object that is not active in the hierarchy nothing runs and the
    // handle is empty (logged as a warning).
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();

protected:
    Behaviour() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // Run by a behaviour that does not override them (they are never called
    // as the base of an override): the engine leaves that phase out for it
    // from then on, so a sprite or a collider costs a frame nothing.
    virtual void Update() { mNoOps |= kNoUpdate; }
    virtual void LateUpdate() { mNoOps |= kNoLateUpdate; }
    virtual void FixedUpdate() { mNoOps |= kNoFixedUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend struct detail::Access;

    bool mEnabled = true;
    bool mAwoken = false;
    bool mEnableDelivered = false;  // OnEnable ran and OnDisable has not since
    bool mStarted = false;
    static constexpr std::uint8_t kNoUpdate = 4;
    static constexpr std::uint8_t kNoLateUpdate = 8;
    static constexpr std::uint8_t kNoFixedUpdate = 16;
    std::uint8_t mNoOps = 0;  // the phases it does not override
    std::size_t mSlot = 0;    // its place in the engine's list of behaviours
};

}  // namespace engine
