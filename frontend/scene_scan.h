#pragma once

// What a frame draws, found in one walk over the active objects of the
// loaded scenes instead of a search of every object per kind: the enabled
// cameras in drawing order, the enabled renderers, the colliders drawn in
// their own right (enabled, on an object with no enabled renderer), the
// text fields, the UI widgets. A component's kind is
// told by its type, looked up once per type rather than cast per kind.
//
// What it holds is good for the frame it was made in: nothing is freed
// before the frame's end. Main thread only.

#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_widget.h"

namespace frontend {

class SceneScan {
public:
    struct CameraEntry {
        engine::Camera* camera = nullptr;
        // The UI camera on the camera's object, enabled or not; null for a
        // world camera.
        engine::UICamera* ui = nullptr;
    };

    // Walks the scenes as they stand now.
    void Scan();

    // Enabled cameras on active objects: increasing depth, creation order
    // among equals.
    const std::vector<CameraEntry>& Cameras() const { return mCameras; }
    // The last in drawing order of the cameras without a UI camera; null
    // when there is none.
    engine::Camera* WorldCamera() const { return mWorldCamera; }
    // In creation order of their objects, then of the components.
    const std::vector<engine::Renderer*>& Renderers() const { return mRenderers; }
    const std::vector<engine::Collider*>& Colliders() const { return mColliders; }
    // Every text field on an active object, enabled or not.
    const std::vector<engine::UIInput*>& Inputs() const { return mInputs; }
    // Whether one of them has the focus.
    bool AnyInputSelected() const;

    // The first UI widget of an active object (its GetComponent<UIWidget>),
    // null when it has none.
    engine::UIWidget* WidgetOf(const engine::GameObject& go) const;
    // The enabled widgets at or below `root` in drawing order, as
    // UIWidget::DrawList has them, into `out`.
    void DrawList(const engine::GameObject& root, std::vector<engine::UIWidget*>& out) const;

    // What a component is, for the views: bits of Kind.
    enum Kind : std::uint8_t {
        kCamera = 1,
        kUiCamera = 2,
        kRenderer = 4,
        kCollider = 8,
        kInput = 16,
        kWidget = 32,
        kSprite = 64,
        kLabel = 128,
    };
    std::uint8_t KindOf(const engine::Component& component);

private:
    std::vector<CameraEntry> mCameras;
    engine::Camera* mWorldCamera = nullptr;
    std::vector<engine::Renderer*> mRenderers;
    std::vector<engine::Collider*> mColliders;
    std::vector<engine::UIInput*> mInputs;
    // Every widget, enabled or not.
    std::vector<engine::UIWidget*> mAllWidgets;
    // Objects with a widget and their first one, by object address.
    std::vector<std::pair<const engine::GameObject*, engine::UIWidget*>> mWidgets;
    // Kinds of the component types met so far, by type.
    std::vector<std::pair<const std::type_info*, std::uint8_t>> mKinds;
};

}  // namespace frontend
