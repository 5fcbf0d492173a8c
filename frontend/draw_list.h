#pragma once

// What the views hand to the canvas: filled, outlined convex polygons and
// lines of text, in canvas pixels (origin at the top left, y down, as SDL
// has it), in the order they are to be painted. One list serves frame
// after frame, so its memory is reused.

#include <glm/vec2.hpp>

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/color.h"

namespace frontend {

struct DrawItem {
    enum class Kind : std::uint8_t { Polygon, Text };
    Kind kind = Kind::Polygon;

    // Polygon: convex, its corners in order around it at [first, first +
    // count) of the list's points. An outline with alpha 0 is not drawn.
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    engine::Color fill;
    engine::Color outline = engine::Color::Clear();

    // Text: one line centred on `center`, glyphs `pixelSize` tall, in
    // `fill`. The characters belong to a label (or to the list) and hold
    // for the frame.
    std::string_view text;
    float pixelSize = 0.0f;
    glm::vec2 center{0.0f};
};

struct DrawList {
    std::vector<DrawItem> items;
    std::vector<glm::vec2> points;
    // Text made up for the frame (a field's caret).
    std::deque<std::string> texts;

    void Clear() {
        items.clear();
        points.clear();
        texts.clear();
    }
    std::span<const glm::vec2> PointsOf(const DrawItem& item) const { return {points.data() + item.first, item.count}; }
    // A polygon of the points added since `first`.
    DrawItem& AddPolygon(std::size_t first, const engine::Color& fill, const engine::Color& outline) {
        DrawItem& item = items.emplace_back();
        item.first = static_cast<std::uint32_t>(first);
        item.count = static_cast<std::uint32_t>(points.size() - first);
        item.fill = fill;
        item.outline = outline;
        return item;
    }
};

// Engine screen point (origin bottom left, y up) to canvas pixels.
inline glm::vec2 ToCanvas(float x, float y, int canvasHeight) {
    return {x, static_cast<float>(canvasHeight) - y};
}

}  // namespace frontend
