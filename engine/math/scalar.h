#pragma once

// Scalar helpers with the engine's semantics: Lerp clamps its parameter,
// MoveTowards never overshoots.

#include <cmath>

namespace engine {

inline constexpr float Clamp(float value, float min, float max) {
    return value < min ? min : (value > max ? max : value);
}
inline constexpr int Clamp(int value, int min, int max) {
    return value < min ? min : (value > max ? max : value);
}
inline constexpr float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

// t is clamped to [0, 1].
inline constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

// Moves current toward target by at most maxDelta; a negative maxDelta moves away.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

}  // namespace engine
