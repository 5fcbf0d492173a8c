#pragma once

// The UI as its UI camera sees it: the widgets of the camera's UI root in
// drawing order, sprites as filled rectangles (the colour comes from the
// sprite name, tinted by the widget's colour) and labels as centred text,
// each faded by its final alpha.

#include <vector>

#include "engine/ui/ui_camera.h"
#include "frontend/draw_item.h"
#include "frontend/sprite_colors.h"

namespace frontend {

// Nothing when the camera is not below a UI root.
std::vector<DrawItem> ViewUi(const engine::UICamera& uiCamera, int canvasWidth, int canvasHeight,
                             const TankColourFn& tankColour = {});

}  // namespace frontend
