#pragma once

// Vector types of the engine and the few operations the game needs beyond
// GLM's. Normalising a vector shorter than kNormalizeEpsilon gives zero
// rather than NaN, so a zero direction stays zero.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;

inline constexpr float kNormalizeEpsilon = 1e-5f;

inline constexpr Vector3 kVector3Zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 kVector3One{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 kVector3Up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 kVector3Right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 kVector3Forward{0.0f, 0.0f, 1.0f};

float Magnitude(Vector3 v);
float Magnitude(Vector2 v);
float SqrMagnitude(Vector3 v);
float Distance(Vector3 a, Vector3 b);
float Distance(Vector2 a, Vector2 b);

// The unit vector along v, or zero when |v| <= kNormalizeEpsilon.
Vector3 Normalized(Vector3 v);
Vector2 Normalized(Vector2 v);

// v with its length limited to maxLength (direction kept).
Vector3 ClampMagnitude(Vector3 v, float maxLength);

// The projection onto the ground plane: y set to 0.
inline constexpr Vector3 Horizontal(Vector3 v) { return {v.x, 0.0f, v.z}; }
// Distance in the ground plane, ignoring height.
float HorizontalDistance(Vector3 a, Vector3 b);

// Unsigned angle in degrees between two directions, 0 to 180; 0 when either is zero.
float Angle(Vector2 from, Vector2 to);
float Angle(Vector3 from, Vector3 to);

// t is clamped to [0, 1].
Vector3 Lerp(Vector3 a, Vector3 b, float t);
// Moves current toward target by at most maxDistance, never past it.
Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance);

}  // namespace engine
