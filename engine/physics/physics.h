#pragma once

// Queries over the colliders of the loaded scenes.
//
// OverlapSphere reports every enabled collider on an active object whose
// shape overlaps the sphere (touching counts), in the order the colliders
// were created, whatever their place in the index. Triggers are included
// unless the settings say otherwise. Main thread only.
//
// The colliders sit in a uniform grid over the ground plane (x, z), so a
// query looks only at the cells its sphere covers plus the few colliders too
// large for cells. A collider whose transform or shape changed is moved in
// the grid before the next query; one that is disabled, deactivated or
// destroyed leaves it at once.

#include <cstddef>
#include <vector>

#include "engine/core/ref.h"
#include "engine/math/vector.h"
#include "engine/physics/collider.h"

namespace engine {

struct PhysicsSettings {
    // Side of a grid cell in world units (> 0).
    float cellSize = 4.0f;
    // A collider covering more cells than this (>= 1) is tested by every
    // query instead.
    int maxCellsPerCollider = 256;
    bool queriesHitTriggers = true;
};

struct PhysicsStats {
    std::size_t colliders = 0;        // in the index
    std::size_t cells = 0;            // occupied grid cells
    std::size_t largeColliders = 0;   // tested by every query
    std::size_t lastQueryTested = 0;  // colliders the last query looked at
};

class Physics {
public:
    static std::vector<Ref<Collider>> OverlapSphere(Vector3 centre, float radius);
    // The same, into `results` (cleared first; no allocation once its
    // capacity suffices). Returns the count. A negative or non-finite
    // radius, or a non-finite centre, finds nothing.
    static std::size_t OverlapSphereNonAlloc(Vector3 centre, float radius,
                                             std::vector<Ref<Collider>>& results);

    static const PhysicsSettings& Settings();
    // Rebuilds the index with the new settings.
    static void Configure(const PhysicsSettings& settings);
    // Default settings and a rebuilt index (the enabled colliders stay):
    // for test fixtures, after Engine::Reset.
    static void Reset();
    static PhysicsStats Stats();
};

}  // namespace engine
