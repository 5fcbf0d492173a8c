#pragma once

// What the views hand to the canvas: filled, outlined convex polygons and
// lines of text, in canvas pixels (origin at the top left, y down, as SDL
// has it), in the order they are to be painted.

#include <glm/vec2.hpp>

#include <string>
#include <vector>

#include "engine/render/color.h"

namespace frontend {

struct DrawItem {
    enum class Kind { Polygon, Text };
    Kind kind = Kind::Polygon;

    // Polygon: convex, corners in order around it. An outline with alpha 0
    // is not drawn.
    std::vector<glm::vec2> points;
    engine::Color fill;
    engine::Color outline = engine::Color::Clear();

    // Text: one line centred on `center`, glyphs `pixelSize` tall, in `fill`.
    std::string text;
    float pixelSize = 0.0f;
    glm::vec2 center{0.0f};
};

// Engine screen point (origin bottom left, y up) to canvas pixels.
inline glm::vec2 ToCanvas(float x, float y, int canvasHeight) {
    return {x, static_cast<float>(canvasHeight) - y};
}

}  // namespace frontend
