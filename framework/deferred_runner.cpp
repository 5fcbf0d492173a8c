/*
 * Makes the shared runner on demand and passes routines to its host. The object reference decides
 * whether a runner exists; the host is checked separately.
 */
#include "framework/deferred_runner.h"

namespace framework {

using engine::Routine;
using engine::RoutineHandle;

RoutineHandle DeferredRunner::StartDeferred(Routine iterationResult) {
    if (!s_sRunnerObject) {
        s_sRunnerObject = engine::GameObject::Create("DeferredRunner");
        engine::Object::DontDestroyOnLoad(s_sRunnerObject);
        s_runnerInstance = s_sRunnerObject->AddComponent<DeferredRunnerHost>();
    } else if (!s_runnerInstance) {
        // Someone destroyed the host alone; the object can take a new one.
        s_runnerInstance = s_sRunnerObject->AddComponent<DeferredRunnerHost>();
    }
    return s_runnerInstance->ProcessWork(std::move(iterationResult));
}

void DeferredRunner::ClearDeferred() {
    if (!s_sRunnerObject) return;
    engine::Object::Destroy(s_sRunnerObject);
    // Sends the next StartDeferred into the branch that makes both anew, overwriting the host
    // reference left here.
    s_sRunnerObject.Reset();
}

void DeferredRunner::Reset() {
    ClearDeferred();
    s_runnerInstance.Reset();
}

}  // namespace framework
