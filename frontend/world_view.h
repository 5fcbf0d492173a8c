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
//
// A box wholly behind the camera, beyond its far plane or off one side of
// the canvas is dropped before its faces are looked at; the corners of a
// box are projected once for all its faces.

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/camera.h"
#include "frontend/draw_list.h"
#include "frontend/scene_scan.h"

namespace frontend {

class WorldView {
public:
    // Adds the world's shapes to `out` in painting order, far to near.
    void Build(const engine::Camera& camera, const SceneScan& scan, int canvasWidth, int canvasHeight,
               DrawList& out);

    class Projector;

private:
    struct Face {
        float depth = 0.0f;
        // Its place among the shapes, for a stable order among equal depths.
        std::uint32_t order = 0;
        // Which drawn-through renderer the face belongs to; -1: none.
        int owner = -1;
        DrawItem item;
    };
    // A renderer that stays in sight behind what stands in front of it:
    // its outline on the canvas (in the list's points) and the box around.
    struct ThroughShape {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        glm::vec2 min{0.0f};
        glm::vec2 max{0.0f};
    };

    void AddBox(const Projector& view, const std::array<glm::vec3, 8>& corners, const engine::Color& color,
                float alpha, DrawList& out);
    void AddRound(const Projector& view, const glm::vec3& a, const glm::vec3& b, float radius,
                  const engine::Color& color, DrawList& out);
    bool OutlineOf(const Projector& view, const std::array<glm::vec3, 8>& corners, DrawList& out,
                   ThroughShape& shape);
    // The convex hull of mHullIn, added to the list's points.
    void HullInto(DrawList& out);

    std::vector<Face> mFaces;
    std::vector<ThroughShape> mThrough;
    std::vector<char> mCovered;
    std::vector<char> mPainted;
    std::vector<glm::vec3> mClip;
    std::vector<glm::vec2> mHullIn;
    std::vector<glm::vec2> mHull;
};

}  // namespace frontend
