/*
 * Describes a colour as four floats, opaque white by default, with exact equality and a few named
 * constants.
 */
#pragma once

// A colour with straight (not premultiplied) alpha, components 0 to 1.

namespace engine {

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    // Channels are compared with no tolerance, so a computed colour can differ from a constant it
    // looks equal to.
    bool operator==(const Color&) const = default;

    static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color Yellow() { return {1.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color Grey() { return {0.6f, 0.6f, 0.6f, 1.0f}; }
    static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
};

}  // namespace engine
