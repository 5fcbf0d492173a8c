#include "framework/deferred_runner_host.h"

namespace framework {

using engine::Routine;
using engine::RoutineHandle;

RoutineHandle DeferredRunnerHost::ProcessWork(Routine iterationResult) {
    return StartCoroutine(DestroyWhenComplete(std::move(iterationResult)));
}

Routine DeferredRunnerHost::DestroyWhenComplete(Routine iterationResult) {
    return WaitForInner(this, std::move(iterationResult));
}

// Not a member coroutine: g++ 12 tries to build a member coroutine's promise
// from (*this, arguments) as an aggregate and fails on the engine's promise.
// NOTE: the host pointer is safe in the frame because the routine stops
// when the host goes.
Routine DeferredRunnerHost::WaitForInner(DeferredRunnerHost* host, Routine iterationResult) {
    RoutineHandle inner = host->StartCoroutine(std::move(iterationResult));
    co_yield inner;
}

}  // namespace framework
