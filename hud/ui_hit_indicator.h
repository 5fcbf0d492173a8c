#pragma once

// The flash at the screen's edge when the player's tank is hit: the edge
// on the side the shot came from lights up red and fades, so a shot from
// off the screen still says where to look. A shot from a corner lights
// both edges of that corner.
//
// The four edge strips are scene data; the indicator lays them along the
// visible screen (in UI units, from the root's virtual size) whenever it
// shows them.

#include <array>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"

namespace hud {

class UIHitIndicator : public engine::Behaviour {
public:
    static constexpr double kSeconds = 0.7;
    static constexpr float kThickness = 46.0f;  // UI units
    enum Edge : int { kLeft = 0, kRight, kTop, kBottom, kEdges };
    static constexpr const char* kEdgeNames[kEdges] = {"left", "right", "top", "bottom"};

    // Scene data.
    std::array<engine::Ref<engine::UISprite>, kEdges> mEdges;
    engine::Ref<engine::UIRoot> mRoot;

    // `screenDirection`: where the shooter is, from the tank, on the screen
    // (x right, y up); zero lights every edge.
    void Show(glm::vec2 screenDirection);
    bool Shown(Edge edge) const;

    // The edges a direction lights: the one it points at most, and the
    // neighbouring one too when it points nearly as much that way.
    static std::array<bool, kEdges> EdgesFor(glm::vec2 screenDirection);

protected:
    void Update() override;
    void OnDestroy() override;

private:
    void Layout();

    double mUntil = 0.0;
};

}  // namespace hud
