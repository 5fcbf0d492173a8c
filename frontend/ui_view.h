#pragma once

// The UI as its UI camera sees it: the widgets of the camera's UI root in
// drawing order, sprites as filled rectangles (the colour comes from the
// sprite name, tinted by the widget's colour) and labels as centred text,
// each faded by its final alpha.

#include <vector>

#include "engine/ui/ui_camera.h"
#include "frontend/draw_list.h"
#include "frontend/scene_scan.h"
#include "frontend/sprite_colors.h"

namespace frontend {

class UiView {
public:
    // Adds the UI's shapes and text to `out`; nothing when the camera is
    // not below a UI root.
    void Build(const engine::UICamera& uiCamera, SceneScan& scan, int canvasHeight, const TankColourFn& tankColour,
               DrawList& out);

private:
    std::vector<engine::UIWidget*> mWidgets;
};

}  // namespace frontend
