#include "engine/math/rotation.h"

#include "engine/math/scalar.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/euler_angles.hpp>

#include <cmath>

namespace engine {

// QuatFromEuler(0, heading in degrees, 0), without the normalising of the
// up axis and the two turns by zero, which are exactly the identity: the
// same value bit for bit (the products keep the signs of its zeros) for a
// fraction of the work, on every shell and tank of every frame.
Quaternion HeadingRotation(float heading) {
    return glm::angleAxis(Deg2Rad(HeadingToDegrees(heading)), kVector3Up) * kQuaternionIdentity * kQuaternionIdentity;
}

Quaternion QuatFromEuler(Vector3 degrees) {
    return AngleAxis(degrees.y, kVector3Up) * AngleAxis(degrees.x, kVector3Right) *
           AngleAxis(degrees.z, kVector3Forward);
}

namespace {

float WrapDegrees(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    // fmod keeps the sign of its input, so -90 stays -90 and becomes 270 here.
    if (d < 0.0f) d += 360.0f;
    // fmod of a tiny negative value plus 360 rounds to 360 itself.
    return d >= 360.0f ? 0.0f : d;
}

}  // namespace

Vector3 EulerAngles(Quaternion q) {
    float y = 0.0f;
    float x = 0.0f;
    float z = 0.0f;
    glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), y, x, z);
    return {WrapDegrees(Rad2Deg(x)), WrapDegrees(Rad2Deg(y)), WrapDegrees(Rad2Deg(z))};
}

Quaternion AngleAxis(float degrees, Vector3 axis) {
    const Vector3 unit = Normalized(axis);
    // An axis too short to have a direction means no turn.
    if (unit == kVector3Zero) return kQuaternionIdentity;
    return glm::angleAxis(Deg2Rad(degrees), unit);
}

Vector3 Rotate(Quaternion q, Vector3 v) { return q * v; }

bool QuatApproxEqual(Quaternion a, Quaternion b) { return std::fabs(glm::dot(a, b)) > kQuaternionEqualDot; }

float QuatAngle(Quaternion a, Quaternion b) {
    const float d = std::fabs(glm::dot(a, b));
    // Rounding near a dot of 1 looks large after acos: 0.999999 already stands for about 0.16
    // degrees.
    if (d > kQuaternionEqualDot) return 0.0f;
    return std::acos(Clamp(d, 0.0f, 1.0f)) * 2.0f * kRad2Deg;
}

}  // namespace engine
