#include "frontend/ui_view.h"

#include <glm/geometric.hpp>

#include <array>
#include <cmath>
#include <numbers>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_widget.h"
#include "frontend/sprite_colors.h"

namespace frontend {

namespace {

constexpr engine::Color kFocusOutline{1.0f, 0.82f, 0.30f, 1.0f};

// The text field that has the focus, if this widget belongs to it.
const engine::UIInput* FocusedInput(const engine::UIWidget& widget) {
    const engine::Ref<engine::UIInput> input = widget.GetGameObject().GetComponentInParent<engine::UIInput>();
    return input && input->IsSelected() ? input.Get() : nullptr;
}

constexpr int kEllipseSegments = 40;

// The sprite's outline from its corners (bottom left, top left, top right,
// bottom right), so rotation and scale carry over.
std::vector<glm::vec2> Outline(SpriteShape shape, const std::array<glm::vec2, 4>& c) {
    switch (shape) {
        case SpriteShape::Rect: return {c.begin(), c.end()};
        case SpriteShape::Arrow: return {c[0], c[1], (c[2] + c[3]) * 0.5f};
        case SpriteShape::Ellipse: {
            const glm::vec2 center = (c[0] + c[2]) * 0.5f;
            const glm::vec2 u = (c[3] - c[0]) * 0.5f;
            const glm::vec2 v = (c[1] - c[0]) * 0.5f;
            std::vector<glm::vec2> points;
            for (int i = 0; i < kEllipseSegments; ++i) {
                const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kEllipseSegments;
                points.push_back(center + std::cos(a) * u + std::sin(a) * v);
            }
            return points;
        }
    }
    return {c.begin(), c.end()};
}

engine::Color Tinted(const engine::Color& base, const engine::Color& tint, float alpha) {
    return {base.r * tint.r, base.g * tint.g, base.b * tint.b, base.a * alpha};
}

}  // namespace

std::vector<DrawItem> ViewUi(const engine::UICamera& uiCamera, int /*canvasWidth*/, int canvasHeight,
                             const TankColourFn& tankColour) {
    std::vector<DrawItem> items;
    const engine::Ref<engine::UIRoot> root = uiCamera.Root();
    const engine::Ref<engine::Camera> camera = uiCamera.GetCamera();
    if (!root || !camera) return items;

    const engine::Camera::ScreenProjection projection(*camera);
    auto toCanvas = [&](const glm::vec3& world) {
        const glm::vec3 s = projection.WorldToScreenPoint(world);
        return ToCanvas(s.x, s.y, canvasHeight);
    };

    for (const engine::Ref<engine::UIWidget>& widget : engine::UIWidget::DrawList(root->GetGameObject())) {
        const float alpha = widget->FinalAlpha();
        if (alpha <= 0.0f) continue;
        const engine::Color tint = widget->GetColor();

        if (const auto* sprite = dynamic_cast<const engine::UISprite*>(widget.Get())) {
            const SpriteLook look = LookOfSprite(sprite->SpriteName(), tankColour);
            const std::array<glm::vec3, 4> world = widget->WorldCorners();
            DrawItem item;
            item.points = Outline(look.shape, {toCanvas(world[0]), toCanvas(world[1]), toCanvas(world[2]),
                                               toCanvas(world[3])});
            item.fill = Tinted(look.fill, tint, alpha);
            const engine::UIInput* focused = FocusedInput(*widget);
            const bool isField = focused && &focused->GetGameObject() == &widget->GetGameObject();
            item.outline = isField ? kFocusOutline : look.outline;
            item.outline.a *= alpha;
            items.push_back(std::move(item));
        } else if (const auto* label = dynamic_cast<const engine::UILabel*>(widget.Get())) {
            const engine::UIInput* focused = FocusedInput(*widget);
            const bool typedInto = focused && focused->Label().Get() == label;
            if (label->Text().empty() && !typedInto) continue;
            const engine::Transform& t = label->GetTransform();
            const glm::vec2 center = toCanvas(t.Position());
            // Measured through the transform, so a scaled label (a pulse
            // tween) grows on screen as well.
            const glm::vec2 top = toCanvas(t.TransformPoint({0.0f, static_cast<float>(label->FontSize()), 0.0f}));
            DrawItem item;
            item.kind = DrawItem::Kind::Text;
            // The caret of the field being typed into.
            item.text = typedInto ? label->Text() + "|" : label->Text();
            item.pixelSize = glm::length(top - center);
            item.center = center;
            item.fill = tint;
            item.fill.a = alpha;
            items.push_back(std::move(item));
        }
    }
    return items;
}

}  // namespace frontend
