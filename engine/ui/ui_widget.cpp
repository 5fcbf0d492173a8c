/*
 * Keeps a UI rectangle's size, colour and depth, and works out from them what drawing needs. The
 * setters bring sizes and alpha into range, so FinalAlpha and WorldCorners use the stored values
 * unchecked. Both go through the transform at each call, so moving or reparenting the object needs
 * no refresh.
 */
#include "engine/ui/ui_widget.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace engine {

namespace {
std::uint64_t gNextSerial = 1;
}

UIWidget::UIWidget() : mSerial(gNextSerial++) {}
UIWidget::~UIWidget() = default;

void UIWidget::SetWidth(int width) { mWidth = std::max(width, 0); }
void UIWidget::SetHeight(int height) { mHeight = std::max(height, 0); }
void UIWidget::SetDimensions(int width, int height) {
    SetWidth(width);
    SetHeight(height);
}

void UIWidget::SetColor(const Color& color) {
    mColor = color;
    mColor.a = std::clamp(color.a, 0.0f, 1.0f);
}

void UIWidget::SetAlpha(float alpha) { mColor.a = std::clamp(alpha, 0.0f, 1.0f); }

// Enabled() is not checked on the ancestors here. Alpha 0.5 under widgets of 0.5 and 0.8 gives
// 0.2; objects without a widget change nothing.
float UIWidget::FinalAlpha() const {
    float alpha = mColor.a;
    for (const Transform* t = GetTransform().Parent(); t; t = t->Parent()) {
        if (Ref<UIWidget> w = t->GetGameObject().GetComponent<UIWidget>()) alpha *= w->Alpha();
    }
    return alpha;
}

std::array<glm::vec3, 4> UIWidget::WorldCorners() const {
    const glm::mat4 m = GetTransform().LocalToWorldMatrix();
    const float hx = static_cast<float>(mWidth) * 0.5f;
    const float hy = static_cast<float>(mHeight) * 0.5f;
    auto at = [&m](float x, float y) { return glm::vec3(m * glm::vec4(x, y, 0.0f, 1.0f)); };
    return {at(-hx, -hy), at(-hx, hy), at(hx, hy), at(hx, -hy)};
}

std::vector<Ref<UIWidget>> UIWidget::DrawList(const GameObject& root) {
    std::vector<Ref<UIWidget>> out;
    for (const Ref<UIWidget>& w : root.GetComponentsInChildren<UIWidget>()) {
        if (w->Enabled()) out.push_back(w);
    }
    // The constructor gives each widget a new serial, which settles equal depths although
    // std::sort is not stable. Depths 1, 0, 1 with serials 1, 2, 3 come out as serials 2, 1, 3.
    std::sort(out.begin(), out.end(), [](const Ref<UIWidget>& a, const Ref<UIWidget>& b) {
        if (a->Depth() != b->Depth()) return a->Depth() < b->Depth();
        return a->Serial() < b->Serial();
    });
    return out;
}

}  // namespace engine
