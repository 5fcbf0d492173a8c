#include "engine/render/renderer.h"

#include <glm/common.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"

namespace engine {

Renderer::~Renderer() = default;

void Renderer::SetLocalBox(const glm::vec3& center, const glm::vec3& size) {
    mLocalCenter = center;
    mLocalSize = glm::abs(size);
}

Bounds Renderer::WorldBounds() const {
    const Transform& t = GetTransform();
    return BoxWorldBounds(Pose{t.Position(), t.Rotation(), t.LossyScale()}, mLocalCenter, mLocalSize);
}

bool Renderer::IsVisible() const {
    if (!mEnabled || !GetGameObject().ActiveInHierarchy()) return false;
    const Bounds b = WorldBounds();
    const glm::vec3 lo = b.min;
    const glm::vec3 hi = b.max;
    for (const Ref<Camera>& camera : Camera::AllCameras()) {
        // Out of view only when all eight corners lie beyond the same side
        // of the view volume; conservative near the volume's corners.
        int outside[6] = {};
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
            const glm::vec3 local = glm::vec3(camera->WorldToCameraMatrix() * glm::vec4(corner, 1.0f));
            if (local.z < camera->NearClipPlane()) {
                ++outside[4];
                continue;  // behind: its viewport position is meaningless
            }
            if (local.z > camera->FarClipPlane()) ++outside[5];
            const glm::vec3 v = camera->WorldToViewportPoint(corner);
            if (v.x < 0.0f) ++outside[0];
            if (v.x > 1.0f) ++outside[1];
            if (v.y < 0.0f) ++outside[2];
            if (v.y > 1.0f) ++outside[3];
        }
        bool culled = false;
        for (int side = 0; side < 6; ++side) culled = culled || outside[side] == 8;
        // Corners behind the camera count for no side but "near"; with some
        // in front and some behind, the x/y sides cannot be decided, so
        // only a box wholly past one plane is culled.
        if (!culled) return true;
    }
    return false;
}

}  // namespace engine
