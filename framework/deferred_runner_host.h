#pragma once

// The behaviour that hosts routines for code that cannot host them itself
// (static classes, objects that deactivate themselves). It lives on the
// persistent runner object that DeferredRunner makes.

#include "engine/core/behaviour.h"
#include "engine/core/routine.h"

namespace framework {

class DeferredRunnerHost : public engine::Behaviour {
public:
    // Starts DestroyWhenComplete(iterationResult) here; the handle ends once
    // iterationResult has ended, so a caller can yield it to wait.
    engine::RoutineHandle ProcessWork(engine::Routine iterationResult);
    // Not started: starts iterationResult on this host and waits for it.
    engine::Routine DestroyWhenComplete(engine::Routine iterationResult);

private:
    static engine::Routine WaitForInner(DeferredRunnerHost* host, engine::Routine iterationResult);
};

}  // namespace framework
