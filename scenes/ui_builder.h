#pragma once

// The small pieces the screens are built from: child nodes, labels,
// sprites, buttons, and a UI root with its camera.

#include <glm/vec3.hpp>

#include <functional>
#include <optional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/input/key_code.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "framework/vk_ui_anchor.h"

namespace scenes::ui {

engine::Ref<engine::Transform> TransformOf(const engine::Ref<engine::GameObject>& go);

engine::Ref<engine::GameObject> Child(const engine::Ref<engine::GameObject>& parent, std::string name,
                                      glm::vec3 position = {});

// A label `width` wide and one line of `fontSize` tall.
engine::Ref<engine::UILabel> AddLabel(const engine::Ref<engine::GameObject>& go, std::string text, int depth,
                                      int width = 200, int fontSize = 24);

engine::Ref<engine::UISprite> AddSprite(const engine::Ref<engine::GameObject>& go, std::string sprite, int width,
                                        int height, int depth);

// A "button" sprite with a touch area, a click handler and a caption.
engine::Ref<engine::GameObject> AddButton(const engine::Ref<engine::GameObject>& parent, std::string name,
                                          glm::vec3 position, int width, int height, std::string caption, int depth,
                                          std::function<void()> onClick, int fontSize = 24);

// A button that does nothing yet, and looks it: greyed, and deaf to
// presses and clicks.
engine::Ref<engine::GameObject> AddDisabledButton(const engine::Ref<engine::GameObject>& parent, std::string name,
                                                  glm::vec3 position, int width, int height, std::string caption,
                                                  int depth, int fontSize = 24);

// Under a dialog: a dark veil over the whole screen, whatever its size,
// that takes every touch aimed past the dialog. `depth` is the dialog's
// own; the veil goes just below it.
void AddDim(const engine::Ref<engine::GameObject>& dialog, int depth);

// A keyboard shortcut that presses the button on `button` (Return for a
// screen's main button, Escape for closing a panel).
void AddShortcut(const engine::Ref<engine::GameObject>& button, engine::KeyCode key);

// Keeps `go` (a child of a UI root) at a side or corner of the visible
// screen, with a placement of its own on a portrait screen.
void Anchor(const engine::Ref<engine::GameObject>& go, framework::VkUIAnchor::Placement landscape,
            std::optional<framework::VkUIAnchor::Placement> portrait = std::nullopt);

// A root object whose height follows the screen (VkUIRootScale) so that the
// 1136 x 640 design always fits, with VkUITools and its orthographic UI
// camera as the child "Camera".
engine::Ref<engine::GameObject> AddUiRoot(std::string name, engine::Ref<engine::Camera>* camera = nullptr);

}  // namespace scenes::ui
