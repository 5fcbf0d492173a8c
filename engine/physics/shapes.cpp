/*
 * Computes bounds, closest points and overlap tests for spheres and capsules, mostly by reducing
 * each case to a distance between two points compared with a radius.
 */
#include "engine/physics/shapes.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace engine {

namespace {

// Compares squares, which avoids a square root.
bool Within(Vector3 a, Vector3 b, float radius) {
    return SqrMagnitude(a - b) <= radius * radius;
}

}  // namespace

Bounds BoundsOf(const Sphere& sphere) {
    const Vector3 r{sphere.radius, sphere.radius, sphere.radius};
    return {.min = sphere.center - r, .max = sphere.center + r};
}

Bounds BoundsOf(const Capsule& capsule) {
    const Vector3 r{capsule.radius, capsule.radius, capsule.radius};
    return {.min = glm::min(capsule.start, capsule.end) - r,
            .max = glm::max(capsule.start, capsule.end) + r};
}

Vector3 ClosestPointOnSegment(Vector3 a, Vector3 b, Vector3 p) {
    const Vector3 ab = b - a;
    const float lengthSq = glm::dot(ab, ab);
    // Both ends coincide, and the division below would be 0 / 0.
    if (lengthSq <= 0.0f) return a;
    // The clamp keeps the point between the ends: for a = (0,0,0), b = (4,0,0), p = (6,3,0), 24 /
    // 16 = 1.5 becomes 1, which gives b.
    const float t = glm::clamp(glm::dot(p - a, ab) / lengthSq, 0.0f, 1.0f);
    return a + ab * t;
}

Vector3 ClosestPoint(const Sphere& sphere, Vector3 p) {
    if (Within(p, sphere.center, sphere.radius)) return p;
    return PointOnSphereToward(sphere.center, sphere.radius, p);
}

// The sphere centred on the axis point nearest p holds the capsule's closest point.
Vector3 ClosestPoint(const Capsule& capsule, Vector3 p) {
    return ClosestPoint(
        Sphere{ClosestPointOnSegment(capsule.start, capsule.end, p), capsule.radius}, p);
}

bool Overlaps(const Bounds& bounds, const Sphere& sphere) {
    return Within(ClosestPointOnBounds(bounds, sphere.center), sphere.center, sphere.radius);
}

bool Overlaps(const OrientedBox& box, const Sphere& sphere) { return OverlapsSphere(box, sphere.center, sphere.radius); }

bool Overlaps(const Sphere& a, const Sphere& b) {
    return Within(a.center, b.center, a.radius + b.radius);
}

bool Overlaps(const Capsule& capsule, const Sphere& sphere) {
    const Vector3 axis = ClosestPointOnSegment(capsule.start, capsule.end, sphere.center);
    return Within(axis, sphere.center, capsule.radius + sphere.radius);
}

}  // namespace engine
