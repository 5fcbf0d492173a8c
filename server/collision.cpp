/*
 * Answers whether spheres touch the arena's shapes and moves a tank out of what it touches.
 * OverlapsSphere is the basic test: OverlapsAny runs it over a list, SegmentBlocked at points
 * along a line, and PushOut to pick the shapes that matter. PushOut then asks ReferencePoint where
 * each push starts and leaves the push itself to the shared rule. Boxes go through the engine's
 * geometry, while spheres and capsules are worked out with the radius.
 */
#include "server/collision.h"

#include "rules/push_out_rule.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace server {

Shape Shape::Box(glm::vec3 center, float heading, glm::vec3 halfExtents) {
    Shape s;
    s.mKind = Kind::Box;
    s.mCenter = center;
    s.mHeading = heading;
    s.mHalfExtents = halfExtents;
    // Box tests read this pose and not mCenter or mHeading, so a box changed later needs its pose
    // rebuilt as well.
    s.mPose = engine::Pose{.position = center, .rotation = engine::HeadingRotation(heading)};
    return s;
}

glm::vec3 ClosestPointOnBox(const Shape& box, const glm::vec3& to) {
    // The engine takes a local centre and a full size, hence the zero vector and the doubled half
    // extents.
    return engine::BoxReferencePoint(box.mPose, glm::vec3{0.0f}, box.mHalfExtents * 2.0f, to);
}

glm::vec3 ReferencePoint(const Shape& shape, const glm::vec3& to) {
    switch (shape.mKind) {
        case Shape::Kind::Box: return ClosestPointOnBox(shape, to);
        case Shape::Kind::Sphere:
        // For the push-out a capsule counts as a sphere around its centre; its height matters only
        // in OverlapsSphere.
        case Shape::Kind::Capsule: return rules::PointOnSphereToward(shape.mCenter, shape.mRadius, to);
    }
    return glm::vec3{0.0f};
}

bool OverlapsSphere(const Shape& shape, const glm::vec3& centre, float radius) {
    switch (shape.mKind) {
        case Shape::Kind::Box:
            return engine::OverlapsSphere(engine::OrientedBoxOf(shape.mPose, glm::vec3{0.0f}, shape.mHalfExtents * 2.0f),
                                          centre, radius);
        case Shape::Kind::Sphere: {
            const float reach = radius + shape.mRadius;
            const glm::vec3 d = centre - shape.mCenter;
            // Comparing squares saves the root, and a sphere that just touches counts as
            // overlapping.
            return glm::dot(d, d) <= reach * reach;
        }
        case Shape::Kind::Capsule: {
            // Half the straight part between the caps: height 4 and radius 1 give 1. A capsule no
            // taller than its two caps gives 0 and acts as a sphere.
            const float half = std::max(0.0f, shape.mHeight * 0.5f - shape.mRadius);
            glm::vec3 axisPoint = shape.mCenter;
            // The nearest point of the upright axis to the sphere, which reduces the rest to a
            // test between two spheres.
            axisPoint.y = std::clamp(centre.y, shape.mCenter.y - half, shape.mCenter.y + half);
            const float reach = radius + shape.mRadius;
            const glm::vec3 d = centre - axisPoint;
            return glm::dot(d, d) <= reach * reach;
        }
    }
    return false;
}

bool OverlapsAny(std::span<const Shape> shapes, const glm::vec3& centre, float radius) {
    return std::any_of(shapes.begin(), shapes.end(), [&](const Shape& s) { return OverlapsSphere(s, centre, radius); });
}

glm::vec3 PushOut(glm::vec3 pos, float radius, std::span<const Shape> shapes, std::span<const glm::vec3> tanks,
                  PushOrder order) {
    // The overlap set is fixed before the first push, as the client's physics
    // query returns it once per move.
    const glm::vec3 start = pos;
    // Kept per thread so the buffer's memory is reused between calls. It must be cleared each
    // time, since the old pointers refer to an earlier caller's shapes.
    thread_local std::vector<const Shape*> touching;
    touching.clear();
    for (const Shape& s : shapes) {
        if (OverlapsSphere(s, start, radius)) touching.push_back(&s);
    }
    thread_local std::vector<glm::vec3> touchingTanks;
    touchingTanks.clear();
    for (const glm::vec3& t : tanks) {
        // Both tanks have the same radius, so they touch at twice that distance: 3 apart for a
        // radius of 1.5.
        const float reach = 2.0f * radius;
        const glm::vec3 d = start - t;
        if (glm::dot(d, d) <= reach * reach) touchingTanks.push_back(t);
    }
    auto pushShapes = [&] {
        // Each push starts from where the last one left the tank, with a fresh reference point, so
        // the order of the shapes can change the result.
        for (const Shape* s : touching) pos = rules::PushAwayFrom(pos, ReferencePoint(*s, pos), radius);
    };
    auto pushTanks = [&] {
        for (const glm::vec3& t : touchingTanks) pos = rules::PushAwayFrom(pos, rules::PointOnSphereToward(t, radius, pos), radius);
    };
    if (order == PushOrder::TanksFirst) pushTanks();
    pushShapes();
    if (order == PushOrder::ShapesFirst) pushTanks();
    return pos;
}

bool SegmentBlocked(const glm::vec3& a, const glm::vec3& b, float radius, std::span<const Shape> shapes) {
    const float len = glm::length(b - a);
    // The floor keeps the step above zero when the radius is 0, which would otherwise divide by
    // zero below.
    const float step = std::max(radius, 0.05f);
    // An arena file may place things arbitrarily far apart: a segment longer
    // than kMaxSegmentSamples steps is sampled more coarsely rather than
    // overflowing the count (or taking for ever).
    const float samples = std::ceil(len / step);
    // A length of 10 with radius 0.5 gives 20 steps. When a and b coincide the count is 0, and the
    // last branch makes it 1 so that the division by n stays valid.
    const int n = samples >= 1.0f && samples < static_cast<float>(kMaxSegmentSamples) ? static_cast<int>(samples)
                  : samples >= 1.0f                                                   ? kMaxSegmentSamples
                                                                                      : 1;
    // Runs up to and including n, so both ends are tested: 20 steps mean 21 points.
    for (int i = 0; i <= n; ++i) {
        const glm::vec3 p = a + (b - a) * (static_cast<float>(i) / static_cast<float>(n));
        for (const Shape& s : shapes) {
            if (OverlapsSphere(s, p, radius)) return true;
        }
    }
    return false;
}

}  // namespace server
