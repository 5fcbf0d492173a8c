/*
 * Vector helpers on top of GLM's length and dot product, for lengths, directions, angles and
 * stepping. They hold no state and take their arguments by value. Each division by a length comes
 * after a test that rules out zero.
 */
#include "engine/math/vector.h"

#include "engine/math/rotation.h"
#include "engine/math/scalar.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace engine {

float Magnitude(Vector3 v) { return glm::length(v); }
float Magnitude(Vector2 v) { return glm::length(v); }
float SqrMagnitude(Vector3 v) { return glm::dot(v, v); }
float Distance(Vector3 a, Vector3 b) { return glm::length(a - b); }
float Distance(Vector2 a, Vector2 b) { return glm::length(a - b); }

Vector3 Normalized(Vector3 v) {
    const float m = Magnitude(v);
    return m > kNormalizeEpsilon ? v / m : kVector3Zero;
}

Vector2 Normalized(Vector2 v) {
    const float m = Magnitude(v);
    return m > kNormalizeEpsilon ? v / m : Vector2{0.0f, 0.0f};
}

Vector3 ClampMagnitude(Vector3 v, float maxLength) {
    const float sq = SqrMagnitude(v);
    // Past this test sq is above zero. For (3, 0, 4) and a limit of 2, sq is 25 and v is scaled by
    // 2 / 5.
    if (sq <= maxLength * maxLength) return v;
    return v * (maxLength / std::sqrt(sq));
}

float HorizontalDistance(Vector3 a, Vector3 b) { return Magnitude(Horizontal(a - b)); }

namespace {

template <typename V>
float AngleBetween(V from, V to) {
    // Below this the directions are noise; calling them parallel avoids NaN.
    constexpr float kTiny = 1e-15f;
    const float denominator = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denominator < kTiny) return 0.0f;
    // Rounding can push the quotient just past 1, where acos gives NaN.
    const float cosine = Clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(cosine) * kRad2Deg;
}

}  // namespace

float Angle(Vector2 from, Vector2 to) { return AngleBetween(from, to); }
float Angle(Vector3 from, Vector3 to) { return AngleBetween(from, to); }

Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * Clamp01(t); }

Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance) {
    const Vector3 delta = target - current;
    const float distance = Magnitude(delta);
    // The zero test matters for a negative maxDistance, which steps away from target and needs a
    // direction to do so.
    if (distance <= maxDistance || distance == 0.0f) return target;
    return current + delta / distance * maxDistance;
}

}  // namespace engine
