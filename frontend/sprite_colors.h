#pragma once

// Sprites have no pictures in this frontend: each is drawn as a rectangle
// whose colour comes from its name. The names the game uses have their own
// colours (buttons, panels, shells, signal strength, tank swatches, and
// the sticks, which are round); any
// other name gets a steady colour of its own, so different sprites still
// look different.

#include <functional>
#include <string_view>

#include "engine/render/color.h"

namespace frontend {

enum class SpriteShape {
    Rect,
    Ellipse,  // inscribed in the widget's rectangle (stick rings and knobs)
    Arrow,    // a triangle pointing along the widget's local +x
};

struct SpriteLook {
    engine::Color fill;
    engine::Color outline = engine::Color::Clear();  // alpha 0: none
    SpriteShape shape = SpriteShape::Rect;
};

// The colour of a tank colour id, for the "C_0N" swatches; the game sets
// it to the colours its tanks are drawn in.
using TankColourFn = std::function<engine::Color(int colourId)>;

// `tankColour` empty: DefaultTankSwatch.
SpriteLook LookOfSprite(std::string_view name, const TankColourFn& tankColour = {});

// A fixed palette of distinct colours, for when the game gives none.
engine::Color DefaultTankSwatch(int colourId);

}  // namespace frontend
