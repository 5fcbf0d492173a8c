/*
 * Flattens the widgets under a UI camera's root into a list of polygons and texts in canvas
 * coordinates. Build takes the widgets in the order the scan lists them, works out each one's
 * inherited alpha, projects its points through the camera, and appends a polygon for a sprite or a
 * text item for a label. The scan also supplies the widget kinds that the casts rely on. Items are
 * added to whatever the draw list already holds.
 */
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

namespace frontend {

namespace {

constexpr engine::Color kFocusOutline{1.0f, 0.82f, 0.30f, 1.0f};

// The text field that has the focus, if this widget belongs to it. Only
// asked for while some field has it.
const engine::UIInput* FocusedInput(const engine::UIWidget& widget) {
    const engine::Ref<engine::UIInput> input = widget.GetGameObject().GetComponentInParent<engine::UIInput>();
    // An input that is not selected counts as none, so widgets of the other fields get null.
    return input && input->IsSelected() ? input.Get() : nullptr;
}

// The widget's alpha times that of the widgets on the objects above it, as
// UIWidget::FinalAlpha has it, with each object's widget from the scan.
float FinalAlpha(const engine::UIWidget& widget, const SceneScan& scan) {
    float alpha = widget.Alpha();
    for (const engine::Transform* t = widget.GetTransform().Parent(); t; t = t->Parent()) {
        // Objects without a widget leave the product as it is. Alpha 0.5 under a parent with 0.8
        // gives 0.4.
        if (const engine::UIWidget* w = scan.WidgetOf(t->GetGameObject())) alpha *= w->Alpha();
    }
    return alpha;
}

constexpr int kEllipseSegments = 40;

// The sprite's outline from its corners (bottom left, top left, top right,
// bottom right), so rotation and scale carry over.
void Outline(SpriteShape shape, const std::array<glm::vec2, 4>& c, std::vector<glm::vec2>& out) {
    switch (shape) {
        case SpriteShape::Rect: out.insert(out.end(), c.begin(), c.end()); return;
        // The base is the left edge and the tip the middle of the right edge, so the arrow turns
        // with the widget.
        case SpriteShape::Arrow: out.insert(out.end(), {c[0], c[1], (c[2] + c[3]) * 0.5f}); return;
        case SpriteShape::Ellipse: {
            const glm::vec2 center = (c[0] + c[2]) * 0.5f;
            // u and v are half the bottom and half the left edge. An upright 40 by 20 sprite gets
            // half-axes of 20 and 10; point 0 is the middle of its right edge and point 10 the
            // middle of its top edge.
            const glm::vec2 u = (c[3] - c[0]) * 0.5f;
            const glm::vec2 v = (c[1] - c[0]) * 0.5f;
            for (int i = 0; i < kEllipseSegments; ++i) {
                const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kEllipseSegments;
                out.push_back(center + std::cos(a) * u + std::sin(a) * v);
            }
            return;
        }
    }
    // Reached only by a value outside the enum, which is drawn as a rectangle.
    out.insert(out.end(), c.begin(), c.end());
}

// The tint's own alpha is ignored; `alpha` already carries the widget's opacity and that of its
// parents.
engine::Color Tinted(const engine::Color& base, const engine::Color& tint, float alpha) {
    return {base.r * tint.r, base.g * tint.g, base.b * tint.b, base.a * alpha};
}

}  // namespace

void UiView::Build(const engine::UICamera& uiCamera, SceneScan& scan, int canvasHeight,
                   const TankColourFn& tankColour, DrawList& out) {
    const engine::Ref<engine::UIRoot> root = uiCamera.Root();
    const engine::Ref<engine::Camera> camera = uiCamera.GetCamera();
    // Without a root or a camera the draw list is left as it was.
    if (!root || !camera) return;

    const engine::Camera::ScreenProjection projection(*camera);
    auto toCanvas = [&](const glm::vec3& world) {
        const glm::vec3 s = projection.WorldToScreenPoint(world);
        return ToCanvas(s.x, s.y, canvasHeight);
    };
    // Asked once per build, so that the search through the parents is skipped for every widget
    // while no field has the focus.
    const bool anyFocus = scan.AnyInputSelected();

    scan.DrawList(root->GetGameObject(), mWidgets);
    for (const engine::UIWidget* each : mWidgets) {
        const engine::UIWidget& widget = *each;
        const float alpha = FinalAlpha(widget, scan);
        if (alpha <= 0.0f) continue;
        const engine::Color tint = widget.GetColor();
        const std::uint8_t kind = scan.KindOf(widget);
        const engine::UIInput* focused = anyFocus ? FocusedInput(widget) : nullptr;

        // The kind bits decide which static_cast is valid. A widget with both bits would be drawn
        // as a sprite; one with neither adds nothing.
        if (kind & SceneScan::kSprite) {
            const auto& sprite = static_cast<const engine::UISprite&>(widget);
            const SpriteLook look = LookOfSprite(sprite.SpriteName(), tankColour);
            const std::array<glm::vec3, 4> world = widget.WorldCorners();
            // Has to be read before Outline appends: it marks where this sprite's points begin in
            // the shared list.
            const std::size_t first = out.points.size();
            Outline(look.shape, {toCanvas(world[0]), toCanvas(world[1]), toCanvas(world[2]), toCanvas(world[3])},
                    out.points);
            // FocusedInput also answers for widgets below the field; comparing the objects limits
            // the highlight to the sprite on the field's own object.
            const bool isField = focused && &focused->GetGameObject() == &widget.GetGameObject();
            engine::Color outline = isField ? kFocusOutline : look.outline;
            // The outline fades with the widget but does not take its tint.
            outline.a *= alpha;
            out.AddPolygon(first, Tinted(look.fill, tint, alpha), outline);
        } else if (kind & SceneScan::kLabel) {
            const auto& label = static_cast<const engine::UILabel&>(widget);
            const bool typedInto = focused && focused->Label().Get() == &label;
            // An empty label is skipped, except in the focused field, where the caret still has to
            // show.
            if (label.Text().empty() && !typedInto) continue;
            const engine::Transform& t = label.GetTransform();
            const glm::vec2 center = toCanvas(t.Position());
            // Measured through the transform, so a scaled label (a pulse
            // tween) grows on screen as well.
            const glm::vec2 top = toCanvas(t.TransformPoint({0.0f, static_cast<float>(label.FontSize()), 0.0f}));
            DrawItem& item = out.items.emplace_back();
            item.kind = DrawItem::Kind::Text;
            // The caret of the field being typed into.
            item.text = typedInto ? std::string_view(out.texts.emplace_back(label.Text() + "|")) : label.Text();
            // The distance on the canvas, so rotation does not change it. Where one unit is one
            // pixel, font size 20 under a scale of 1.5 gives 30.
            item.pixelSize = glm::length(top - center);
            item.center = center;
            item.fill = tint;
            // Replaces the colour's own alpha, as Tinted does for sprites.
            item.fill.a = alpha;
        }
    }
}

}  // namespace frontend
