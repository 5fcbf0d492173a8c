#pragma once

// One persistent runner object on which any code can start a routine. It is
// made on first use, survives scene loads and goes only with ClearDeferred
// (which stops everything running on it).
//
// Static and main-thread only. Reset() drops the runner too, for test
// fixtures.

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "framework/deferred_runner_host.h"

namespace framework {

class DeferredRunner {
public:
    DeferredRunner() = delete;

    // Starts iterationResult on the runner (made first when absent). The
    // handle ends once iterationResult has ended.
    static engine::RoutineHandle StartDeferred(engine::Routine iterationResult);
    // Destroys the runner object, stopping its routines; their waiters never
    // see them end.
    static void ClearDeferred();

    static const engine::Ref<engine::GameObject>& RunnerObject() { return s_sRunnerObject; }
    static const engine::Ref<DeferredRunnerHost>& RunnerInstance() { return s_runnerInstance; }
    static void Reset();

private:
    static inline engine::Ref<engine::GameObject> s_sRunnerObject;
    static inline engine::Ref<DeferredRunnerHost> s_runnerInstance;
};

}  // namespace framework
