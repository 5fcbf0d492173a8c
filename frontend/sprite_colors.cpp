/*
 * Chooses how a sprite is drawn from its name alone. LookOfSprite tries whole names in a table
 * first, then a known prefix with a number, then the empty name, and hashes whatever is left into
 * a hue, so each rule sees only what the earlier ones refused. Nothing is remembered between
 * calls: a name keeps its look for as long as the caller's tank colour function gives the same
 * answers.
 */
#include "frontend/sprite_colors.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace frontend {

namespace {

using engine::Color;

struct Known {
    std::string_view name;
    SpriteLook look;
};

// Compared as whole names, so "button" does not catch "button_disabled". A row that ends after its
// colours gets SpriteLook's default shape, Rect.
const Known kKnown[] = {
    {"button", {{0.20f, 0.42f, 0.72f, 1.0f}, {0.60f, 0.78f, 1.00f, 1.0f}}},
    {"input", {{0.09f, 0.11f, 0.15f, 1.0f}, {0.70f, 0.75f, 0.85f, 1.0f}}},
    {"button_disabled", {{0.24f, 0.26f, 0.30f, 1.0f}, {0.38f, 0.40f, 0.45f, 1.0f}}},
    // Dialogs hide what is under them; the veil around one dims the rest.
    {"panel", {{0.10f, 0.12f, 0.18f, 1.0f}, {0.45f, 0.50f, 0.62f, 1.0f}}},
    {"dim", {{0.0f, 0.0f, 0.0f, 0.6f}, {}}},
    {"hp_back", {{0.05f, 0.05f, 0.07f, 0.75f}, {0.0f, 0.0f, 0.0f, 0.9f}}},
    {"hp_fill", {{1.0f, 1.0f, 1.0f, 1.0f}, {}}},
    {"hit_edge", {{0.95f, 0.10f, 0.08f, 1.0f}, {}}},
    {"threat_arrow", {{1.0f, 0.25f, 0.2f, 1.0f}, {0.35f, 0.0f, 0.0f, 1.0f}, SpriteShape::Arrow}},
    {"rank_bg", {{0.04f, 0.05f, 0.09f, 0.55f}, {0.30f, 0.34f, 0.42f, 0.8f}}},
    {"bullet", {{0.96f, 0.74f, 0.22f, 1.0f}, {0.55f, 0.38f, 0.08f, 1.0f}}},
    {"bullet_mask", {{0.10f, 0.10f, 0.12f, 0.80f}, {}}},
    {"star_empty", {{0.16f, 0.18f, 0.24f, 1.0f}, {0.95f, 0.80f, 0.30f, 1.0f}, SpriteShape::Ellipse}},
    {"star_full", {{1.00f, 0.80f, 0.20f, 1.0f}, {}, SpriteShape::Ellipse}},
    {"joystick_bg", {{1.0f, 1.0f, 1.0f, 0.16f}, {1.0f, 1.0f, 1.0f, 0.55f}, SpriteShape::Ellipse}},
    {"joystick_stick", {{0.88f, 0.91f, 0.96f, 0.75f}, {1.0f, 1.0f, 1.0f, 0.9f}, SpriteShape::Ellipse}},
    {"radar_bg", {{0.04f, 0.06f, 0.10f, 0.55f}, {0.55f, 0.85f, 0.60f, 0.85f}, SpriteShape::Ellipse}},
    {"radar_self", {{0.40f, 0.95f, 0.50f, 1.0f}, {0.05f, 0.25f, 0.08f, 1.0f}, SpriteShape::Arrow}},
    {"radar_in", {{0.95f, 0.30f, 0.25f, 1.0f}, {0.35f, 0.05f, 0.05f, 1.0f}, SpriteShape::Ellipse}},
    {"radar_out", {{0.95f, 0.65f, 0.20f, 0.30f}, {1.0f, 0.70f, 0.25f, 1.0f}, SpriteShape::Ellipse}},
    {"joystick_arrow", {{1.0f, 0.82f, 0.30f, 0.9f}, {0.45f, 0.32f, 0.05f, 1.0f}, SpriteShape::Arrow}},
};

// Signal strength 0 (none) to 3 (good).
Color SignalColor(int strength) {
    switch (strength) {
        case 0: return {0.85f, 0.20f, 0.20f, 1.0f};
        case 1: return {0.95f, 0.55f, 0.15f, 1.0f};
        case 2: return {0.95f, 0.85f, 0.20f, 1.0f};
        // Also takes numbers above 3: "wifi_9" is green. Negative ones are refused by ParseSuffix
        // before they get here.
        default: return {0.30f, 0.85f, 0.35f, 1.0f};
    }
}

// With the prefix "C_0", "C_012" gives 12, while "C_0" and "C_01x" are refused. `out` may be
// written even when the result is false ("C_01x" leaves 1 in it), so read it only after true.
bool ParseSuffix(std::string_view name, std::string_view prefix, int& out) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
    const std::string_view digits = name.substr(prefix.size());
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    // from_chars stops quietly at the first character that is no digit, hence the test of `end`;
    // it also accepts a minus sign, hence the test of the value. A number too large for int comes
    // back as an error in `ec`.
    return ec == std::errc{} && end == digits.data() + digits.size() && out >= 0;
}

// Expects h, s and v from 0 to 1. For h 0.5, s 0.45, v 0.70: c is 0.315, x is 0.315 and m is
// 0.385; sector 3 then gives red 0.385, green 0.70 and blue 0.70.
Color FromHsv(float h, float s, float v) {
    const float c = v * s;
    const float x = c * (1.0f - std::fabs(std::fmod(h * 6.0f, 2.0f) - 1.0f));
    const float m = v - c;
    float r = 0, g = 0, b = 0;
    // The remainder brings h = 1.0, which would be sector 6, back to sector 0.
    switch (static_cast<int>(h * 6.0f) % 6) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    return {r + m, g + m, b + m, 1.0f};
}

// The result is opaque whatever the alpha of `c`.
Color Darker(const Color& c) { return {c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, 1.0f}; }

}  // namespace

Color DefaultTankSwatch(int index) {
    static constexpr std::array<Color, 10> kPalette = {{
        {0.86f, 0.24f, 0.22f, 1.0f},  // red
        {0.25f, 0.48f, 0.90f, 1.0f},  // blue
        {0.30f, 0.75f, 0.32f, 1.0f},  // green
        {0.95f, 0.82f, 0.22f, 1.0f},  // yellow
        {0.62f, 0.36f, 0.85f, 1.0f},  // purple
        {0.96f, 0.56f, 0.18f, 1.0f},  // orange
        {0.25f, 0.80f, 0.85f, 1.0f},  // cyan
        {0.92f, 0.45f, 0.70f, 1.0f},  // pink
        {0.90f, 0.90f, 0.90f, 1.0f},  // white
        {0.55f, 0.38f, 0.24f, 1.0f},  // brown
    }};
    if (index < 0) index = -index;
    // Ids past the palette start over: 12 % 10 = 2, green.
    return kPalette[static_cast<size_t>(index) % kPalette.size()];
}

SpriteLook LookOfSprite(std::string_view name, const TankColourFn& tankColour) {
    for (const Known& k : kKnown) {
        if (k.name == name) return k.look;
    }
    int n = 0;
    if (ParseSuffix(name, "C_0", n)) {
        // An empty std::function throws when called, so it is tested first.
        return {tankColour ? tankColour(n) : DefaultTankSwatch(n), {0.05f, 0.05f, 0.05f, 1.0f}};
    }
    if (ParseSuffix(name, "wifi_", n) || ParseSuffix(name, "4g_", n)) return {SignalColor(n), {}};
    if (name.empty()) return {{0.80f, 0.80f, 0.80f, 0.6f}, {}};
    // FNV-1a: the same name gets the same colour on every run.
    std::uint32_t hash = 2166136261u;
    // Without the cast, a byte from 0x80 up would be sign-extended where char is signed, and the
    // colour would differ between platforms. The product wraps modulo 2^32, as unsigned arithmetic
    // defines.
    for (char ch : name) hash = (hash ^ static_cast<unsigned char>(ch)) * 16777619u;
    // The remainder is at most 359, which keeps the hue below 1. There are 360 hues, so two names
    // can share one.
    const Color fill = FromHsv(static_cast<float>(hash % 360u) / 360.0f, 0.45f, 0.70f);
    return {fill, Darker(fill)};
}

}  // namespace frontend
