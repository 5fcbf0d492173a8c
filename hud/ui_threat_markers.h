#pragma once

// Marks at the screen's edge for the tanks that aim at the player from off
// the screen: an arrow on the edge, where the line from the middle of the
// screen toward the tank leaves it, pointing at the tank. A tank counts
// when it is alive, within kRange of the player's tank and its gun points
// at it within kAimCone either way.
//
// The arrows are a fixed set of sprites (scene data), shown and moved each
// frame; a tank beyond the set is not marked.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "world/i_tank_actor.h"

namespace hud {

class UIThreatMarkers : public engine::Behaviour {
public:
    static constexpr float kRange = 26.0f;      // world units: past the farthest any bot fires from
    static constexpr float kAimCone = 0.26f;    // radians, about 15 degrees
    static constexpr float kEdgeMargin = 34.0f;  // UI units between an arrow and the edge

    struct Mark {
        int handle = 0;
        glm::vec2 pos{0.0f};  // UI units from the screen's middle
    };

    // Scene data.
    std::vector<engine::Ref<engine::UISprite>> mArrows;
    engine::Ref<engine::UIRoot> mRoot;

    // The marks shown now, in registration order of their tanks.
    const std::vector<Mark>& Marks() const { return mMarks; }

    // Whether `gunHeading` (radians about world up) at `from` points at
    // `target` within kAimCone, and `target` is within kRange.
    static bool AimsAt(glm::vec3 from, float gunHeading, glm::vec3 target);

protected:
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    std::vector<engine::Ref<world::ITankActor>> mTanks;  // reused
    std::vector<Mark> mMarks;
};

}  // namespace hud
