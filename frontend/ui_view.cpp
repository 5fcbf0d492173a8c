#include "frontend/ui_view.h"

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_widget.h"
#include "frontend/sprite_colors.h"

namespace frontend {

namespace {

engine::Color Tinted(const engine::Color& base, const engine::Color& tint, float alpha) {
    return {base.r * tint.r, base.g * tint.g, base.b * tint.b, base.a * alpha};
}

}  // namespace

std::vector<DrawItem> ViewUi(const engine::UICamera& uiCamera, int /*canvasWidth*/, int canvasHeight) {
    std::vector<DrawItem> items;
    const engine::Ref<engine::UIRoot> root = uiCamera.Root();
    const engine::Ref<engine::Camera> camera = uiCamera.GetCamera();
    if (!root || !camera) return items;

    auto toCanvas = [&](const glm::vec3& world) {
        const glm::vec3 s = camera->WorldToScreenPoint(world);
        return ToCanvas(s.x, s.y, canvasHeight);
    };

    for (const engine::Ref<engine::UIWidget>& widget : engine::UIWidget::DrawList(root->GetGameObject())) {
        const float alpha = widget->FinalAlpha();
        if (alpha <= 0.0f) continue;
        const engine::Color tint = widget->GetColor();

        if (const auto* sprite = dynamic_cast<const engine::UISprite*>(widget.Get())) {
            const SpriteLook look = LookOfSprite(sprite->SpriteName());
            DrawItem item;
            for (const glm::vec3& corner : widget->WorldCorners()) item.points.push_back(toCanvas(corner));
            item.fill = Tinted(look.fill, tint, alpha);
            item.outline = look.outline;
            item.outline.a *= alpha;
            items.push_back(std::move(item));
        } else if (const auto* label = dynamic_cast<const engine::UILabel*>(widget.Get())) {
            if (label->Text().empty()) continue;
            const engine::Transform& t = label->GetTransform();
            const glm::vec2 center = toCanvas(t.Position());
            // Measured through the transform, so a scaled label (a pulse
            // tween) grows on screen as well.
            const glm::vec2 top = toCanvas(t.TransformPoint({0.0f, static_cast<float>(label->FontSize()), 0.0f}));
            DrawItem item;
            item.kind = DrawItem::Kind::Text;
            item.text = label->Text();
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
