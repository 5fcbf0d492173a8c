#pragma once

// Collision maths of the server: the arena's shapes, the tank push-out that
// the client runs after every predicted move (the rule itself is in
// rules/push_out_rule.h), and the overlap tests bullets use. Boxes are the
// engine's own (engine/math/geometry.h), the geometry the client's physics
// and push-out use, so both ends agree to the bit.

#include <glm/vec3.hpp>

#include "engine/math/geometry.h"
#include "rules/move_rule.h"
#include "rules/shell_rule.h"

#include <span>

namespace server {

// Headings turn +X to (cos a, 0, -sin a), as every heading of the protocol.
struct Shape {
    enum class Kind { Box, Sphere, Capsule };
    Kind mKind = Kind::Box;
    glm::vec3 mCenter{0.0f};
    float mHeading = 0.0f;          // boxes only
    glm::vec3 mHalfExtents{0.0f};   // boxes only
    float mRadius = 0.0f;           // spheres and capsules
    float mHeight = 0.0f;           // capsules: total height along the vertical axis, caps included
    // Boxes: the node the client builds for it (at mCenter, turned by mHeading).
    engine::Pose mPose;

    static Shape Box(glm::vec3 center, float heading, glm::vec3 halfExtents);
};

// Direction of a client move angle theta: (cos theta, 0, sin theta).
using rules::MoveDirection;
// Forward direction of a heading: (cos a, 0, -sin a).
using rules::HeadingDirection;

// The reference point of a shape for the push-out.
glm::vec3 ReferencePoint(const Shape& shape, const glm::vec3& to);
// The point of the box the push-out starts from (engine::BoxReferencePoint);
// `to` itself when inside.
glm::vec3 ClosestPointOnBox(const Shape& box, const glm::vec3& to);
// Whether the shape's volume meets the sphere (centre, radius).
bool OverlapsSphere(const Shape& shape, const glm::vec3& centre, float radius);

// Whether the sphere (centre, radius) meets any of `shapes`.
bool OverlapsAny(std::span<const Shape> shapes, const glm::vec3& centre, float radius);

// Pushes `pos` out of `shapes` and out of `tanks` (other tanks, as spheres
// of `radius` around their positions, which is how the client sees their
// capsules), the shapes first unless told otherwise. A client meets them in
// the order its physics reports them, the order its colliders were made in,
// so a tank may come before the arena's shapes or after them. Returns the
// new position.
enum class PushOrder { ShapesFirst, TanksFirst };
glm::vec3 PushOut(glm::vec3 pos, float radius, std::span<const Shape> shapes,
                  std::span<const glm::vec3> tanks, PushOrder order = PushOrder::ShapesFirst);

// Whether a sphere of `radius` meets any shape anywhere along the segment a..b
// (sampled in steps no longer than the radius, at most kMaxSegmentSamples).
inline constexpr int kMaxSegmentSamples = 4096;
bool SegmentBlocked(const glm::vec3& a, const glm::vec3& b, float radius, std::span<const Shape> shapes);

}  // namespace server
