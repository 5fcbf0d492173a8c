#pragma once

// An axis-aligned box in world space, by centre and half extents.

#include <glm/common.hpp>
#include <glm/vec3.hpp>

namespace engine {

struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};  // half the size on each axis, never negative

    static Bounds FromMinMax(const glm::vec3& min, const glm::vec3& max) {
        return Bounds{(min + max) * 0.5f, (max - min) * 0.5f};
    }

    glm::vec3 Min() const { return center - extents; }
    glm::vec3 Max() const { return center + extents; }
    glm::vec3 Size() const { return extents * 2.0f; }

    // Boundaries count as inside.
    bool Contains(const glm::vec3& p) const {
        const glm::vec3 d = glm::abs(p - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
    bool Intersects(const Bounds& o) const {
        const glm::vec3 d = glm::abs(o.center - center);
        const glm::vec3 r = extents + o.extents;
        return d.x <= r.x && d.y <= r.y && d.z <= r.z;
    }
    // Grows the box to hold p.
    void Encapsulate(const glm::vec3& p) { *this = FromMinMax(glm::min(Min(), p), glm::max(Max(), p)); }

    bool operator==(const Bounds&) const = default;
};

}  // namespace engine
