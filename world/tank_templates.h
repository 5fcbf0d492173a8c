#pragma once

// How the battle finds the tank template for a colour. The login controller
// holds the templates and sets the provider (its GetTank) while it lives.

#include <functional>

#include "engine/core/prefab.h"

namespace world {

class TankTemplates {
public:
    // Returns the template for a colour id, or null when it has none.
    using Provider = std::function<engine::PrefabPtr(int iColorID)>;

    static void SetProvider(Provider provider);
    static void ClearProvider();

    // The provider's template for the colour. A colour without one falls
    // back to the first template (colour id 0), with one log line per
    // colour id; null when there is no provider or no template at all.
    static engine::PrefabPtr GetTank(int iColorID);

    // Forgets the provider and the colours already logged. For test fixtures.
    static void Reset();
};

}  // namespace world
