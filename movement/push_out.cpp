#include "movement/push_out.h"

#include "engine/math/scalar.h"

namespace movement {

engine::Vector3 PushAwayFrom(engine::Vector3 p, engine::Vector3 c, float radius) {
    engine::Vector3 v = engine::Horizontal(p - c);
    const float m = engine::Magnitude(v);
    const float limit = engine::Clamp(radius - m, 0.0f, radius);
    if (m > limit) v *= limit / m;
    return p + v;
}

engine::Vector3 BoxReferencePoint(const engine::Pose& node, engine::Vector3 center, engine::Vector3 size,
                                  engine::Vector3 to) {
    if (engine::QuatApproxEqual(node.rotation, engine::kQuaternionIdentity)) {
        return engine::ClosestPointOnBounds(engine::BoxWorldBounds(node, center, size), to);
    }
    return engine::ClosestPointOnOrientedBox(node, center, size, to);
}

engine::Vector3 RoundReferencePoint(engine::Vector3 nodePosition, float radius, float scaleX, engine::Vector3 to) {
    return engine::PointOnSphereToward(nodePosition, radius * scaleX, to);
}

}  // namespace movement
