#pragma once

// World-space collider shapes and the exact tests the overlap query runs on
// them. Pure functions of world-space values, like engine/math/geometry.h
// that they build on (the oriented box and its tests are there, shared with
// the development server). Touching counts as overlapping.

#include "engine/math/geometry.h"

namespace engine {

struct Sphere {
    Vector3 center{0.0f, 0.0f, 0.0f};
    float radius = 0.5f;
};

// Every point within `radius` of the segment from `start` to `end`.
struct Capsule {
    Vector3 start{0.0f, -0.5f, 0.0f};
    Vector3 end{0.0f, 0.5f, 0.0f};
    float radius = 0.5f;
};

Bounds BoundsOf(const Sphere& sphere);
Bounds BoundsOf(const Capsule& capsule);

// The point of the segment [a, b] closest to p (a when the segment is a point).
Vector3 ClosestPointOnSegment(Vector3 a, Vector3 b, Vector3 p);

// The point of the solid shape closest to p: p itself when it is inside.
Vector3 ClosestPoint(const Sphere& sphere, Vector3 p);
Vector3 ClosestPoint(const Capsule& capsule, Vector3 p);

bool Overlaps(const Bounds& bounds, const Sphere& sphere);
bool Overlaps(const OrientedBox& box, const Sphere& sphere);
bool Overlaps(const Sphere& a, const Sphere& b);
bool Overlaps(const Capsule& capsule, const Sphere& sphere);

}  // namespace engine
