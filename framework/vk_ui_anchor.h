#pragma once

// Keeps its object at one place of the visible UI screen: a side or a
// corner of it (or its middle) plus an offset in UI units, so a HUD piece
// stays by its edge whatever the screen's shape. A portrait screen (the UI
// root then turns the design to 640 x 1136) may have a placement of its
// own, with a scale for a piece that must shrink to fit.
//
// The root's virtual size is read after it has been recomputed for the
// frame (LateUpdate) and the object moved only when that size changed.

#include <glm/vec2.hpp>

#include <optional>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_root.h"

namespace framework {

class VkUIAnchor : public engine::Behaviour {
public:
    enum class Side { Center, Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight };
    struct Placement {
        Side side = Side::Center;
        glm::vec2 offset{0.0f};  // from that point, UI units, y up
        float scale = 1.0f;
    };

    // Scene data.
    Placement mLandscape;
    std::optional<Placement> mPortrait;  // none: the landscape one serves

    // The point of `side` on a screen of `virtualSize` UI units centred on
    // the root.
    static glm::vec2 PointOf(Side side, glm::vec2 virtualSize);
    // The placement for the screen as it is now.
    const Placement& Current() const;
    // Places the object for the root's virtual size now.
    void Apply();

protected:
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override { mRoot.Reset(); }

private:
    engine::Ref<engine::UIRoot> mRoot;
    glm::vec2 mAppliedFor{-1.0f};
};

}  // namespace framework
