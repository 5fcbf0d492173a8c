#pragma once

// The node tree of a radar, for scene builders: the disc with the UIRadar,
// the own marker "Self" and the icon slots "RadarTank0".. each with its
// "InSide" and "OutSide" icons (sprites). Slots start hidden.

#include <glm/vec3.hpp>

#include <string>

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "hud/ui_radar.h"

namespace hud {

struct RadarLayout {
    std::string name = "Radar";
    glm::vec3 position{0.0f};  // the centre, under the parent
    float radarRadius = 30.0f;
    float miniRadius = 50.0f;
    int slots = 9;
    int depth = 6;  // of the disc; marker and icons draw above it
    int iconSize = 12;
    std::string discSprite = "radar_bg";
    std::string selfSprite = "radar_self";
    std::string insideSprite = "radar_in";
    std::string outsideSprite = "radar_out";
};

engine::Ref<UIRadar> BuildRadar(const engine::Ref<engine::Transform>& parent, const RadarLayout& layout);

}  // namespace hud
