#pragma once

// The radar: a round mini-map centred on the local tank. The own marker
// turns with the local tank's hull; the map never turns (world x is radar
// x, world z radar y). Every other living tank gets one icon slot, at its
// direction and its distance scaled from mRadarRadius (world units) to
// mMiniRadius (UI units); tanks beyond the range sit on the rim with the
// second icon. Slots beyond the tanks are hidden; tanks beyond the slots
// are not shown.
//
// The records and the tank list are members reused frame after frame, so
// the radar allocates nothing once they have grown to the match's size.

#include <glm/vec3.hpp>

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_sprite.h"
#include "world/i_tank_actor.h"

namespace hud {

// One other tank for one frame.
struct UIRadarTankData {
    int mHandleID = 0;
    float mDistance = 0.0f;  // three-dimensional, height included
    glm::vec3 mNormalizeV{0.0f};
    float mMiniRadius = 50.0f;
    float mRadarRadius = 0.0f;
    bool mIsOutRadar = false;
};

// One icon slot, a child of the radar: its local position is measured from
// the radar's centre in UI units, x right and y up.
class UIRadarTank : public engine::Behaviour {
public:
    engine::Ref<engine::UISprite> mRadarTankIconInSide;
    engine::Ref<engine::UISprite> mRadarTankIconOutSide;
    int mHandleID = 0;

    // Places the slot for the record, or hides it for none. A record
    // without a positive range places nothing: the slot is hidden.
    void SetDisplay(const UIRadarTankData* data);

protected:
    void OnDestroy() override;
};

class UIRadar : public engine::Behaviour {
public:
    static constexpr const char* kTag = "UIRadar";

    // Scene data.
    float mRadarRadius = 0.0f;  // world units that map to the rim; must be positive
    float mMiniRadius = 50.0f;  // UI units
    std::vector<engine::Ref<UIRadarTank>> mRadarTankArray;
    engine::Ref<engine::GameObject> mSelf;

    // This frame's records, in registry order.
    std::vector<UIRadarTankData> mGameRadarTankDataList;

    // Builds the records from the registry and turns the own marker.
    void UpdateTank();
    // Places the slots from the records.
    void UpdateRadar();

protected:
    // After the frame's moves, so the radar shows where the tanks are now.
    void LateUpdate() override;
    void OnDestroy() override;

private:
    std::vector<engine::Ref<world::ITankActor>> mTanks;
    bool mLoggedBadRadius = false;
};

}  // namespace hud
