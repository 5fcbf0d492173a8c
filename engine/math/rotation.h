#pragma once

// Angles and rotations.
//
// The world is y-up. Rotations are GLM quaternions; a positive angle about an
// axis turns counter-clockwise when seen from the axis' positive end, so a
// heading a (radians about +Y) turns local +X to (cos a, 0, -sin a).
//
// Euler angles are degrees (x, y, z) applied in the order z, then x, then y:
// the rotation is Ry * Rx * Rz. EulerAngles() gives each angle in [0, 360).

#include "engine/math/vector.h"

#include <glm/gtc/quaternion.hpp>

namespace engine {

using Quaternion = glm::quat;

// The single-precision pi the game's angle conversions are written with.
inline constexpr float kPi = 3.1415927f;
inline constexpr float kDeg2Rad = kPi * 2.0f / 360.0f;
inline constexpr float kRad2Deg = 360.0f / (kPi * 2.0f);

inline constexpr float Deg2Rad(float degrees) { return degrees * kDeg2Rad; }
inline constexpr float Rad2Deg(float radians) { return radians * kRad2Deg; }

// A heading in radians as the engine's yaw in degrees: a * 180 / pi, in that
// order, so the float result is the one the game's own code computes.
inline constexpr float HeadingToDegrees(float heading) { return heading * 180.0f / kPi; }

inline const Quaternion kQuaternionIdentity{1.0f, 0.0f, 0.0f, 0.0f};

// The rotation of heading `heading` (radians) about the up axis.
Quaternion HeadingRotation(float heading);

Quaternion QuatFromEuler(Vector3 degrees);
inline Quaternion QuatFromEuler(float x, float y, float z) { return QuatFromEuler(Vector3{x, y, z}); }
// Euler degrees of q, each in [0, 360). Near x = +-90 the split between y
// and z is not unique; the result still rebuilds the same rotation.
Vector3 EulerAngles(Quaternion q);

// A rotation of `degrees` about `axis` (need not be unit length).
Quaternion AngleAxis(float degrees, Vector3 axis);

Vector3 Rotate(Quaternion q, Vector3 v);

// NOTE: the absolute value of the dot product is compared, so q and -q, which
// are the same rotation, count as equal.
inline constexpr float kQuaternionEqualDot = 0.999999f;
bool QuatApproxEqual(Quaternion a, Quaternion b);

// Angle in degrees between two rotations, 0 to 180; 0 when they count as equal.
float QuatAngle(Quaternion a, Quaternion b);

}  // namespace engine
