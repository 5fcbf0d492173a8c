#pragma once

// The world as one camera sees it: every enabled renderer's box, and every
// enabled collider whose object has no renderer of its own, turned into
// canvas polygons through the camera's own world-to-screen mapping.
//
// Boxes are drawn face by face (back faces dropped, each face shaded by
// which way it points and clipped at the camera's near plane); spheres and
// capsules as their projected outlines. A painter's sort puts far shapes
// first, by their farthest point, which keeps a ground plane under what
// stands on it. Colliders are drawn see-through, so the renderers they
// wrap stay visible. A renderer that shows through occluders (the player's
// own tank) gets its outline drawn over everything when an opaque shape
// painted after it covers part of it.

#include <vector>

#include "engine/render/camera.h"
#include "frontend/draw_item.h"

namespace frontend {

// The camera the world is drawn through: the last in drawing order among
// the enabled cameras that are not a UI camera (the local tank's, or the
// death camera while it is on). Empty when there is none.
engine::Ref<engine::Camera> WorldCamera();

// Painting order, far to near.
std::vector<DrawItem> ViewWorld(const engine::Camera& camera, int canvasWidth, int canvasHeight);

}  // namespace frontend
