#pragma once

// The two framework services the battle uses: the shared bullet pool and
// the persistent routine runner.

#include "engine/core/prefab.h"
#include "engine/core/routine.h"

namespace battle {

// Makes or grows the pool of a bullet template by `size` copies.
void GrowBulletPool(const engine::PrefabPtr& bullet, int size);
// Runs a routine on the persistent runner, which outlives scene changes.
engine::RoutineHandle StartDeferred(engine::Routine routine);

}  // namespace battle
