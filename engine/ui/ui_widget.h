#pragma once

// Something drawn in the UI: a rectangle of Width() x Height() UI units
// centred on its object's position (the pivot is the centre), with a
// colour, an alpha and a depth. Widgets of higher depth are drawn over
// lower ones (and take touches first); among equal depths the later
// created one is on top. A widget's alpha also fades the widgets below it
// in the hierarchy (FinalAlpha).

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/render/color.h"

namespace engine {

class UIWidget : public Behaviour {
public:
    UIWidget();
    ~UIWidget() override;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // Negative sizes are taken as 0.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetDimensions(int width, int height);
    glm::vec2 LocalSize() const { return {static_cast<float>(mWidth), static_cast<float>(mHeight)}; }

    // The colour's alpha is the widget's alpha.
    Color GetColor() const { return mColor; }
    void SetColor(const Color& color);
    float Alpha() const { return mColor.a; }
    // Clamped to 0..1.
    void SetAlpha(float alpha);
    // Alpha times the alpha of every widget on the objects above it.
    float FinalAlpha() const;

    int Depth() const { return mDepth; }
    void SetDepth(int depth) { mDepth = depth; }

    // Creation order among widgets, for ties in depth.
    std::uint64_t Serial() const { return mSerial; }

    // Corners in world space: bottom left, top left, top right, bottom right.
    std::array<glm::vec3, 4> WorldCorners() const;

    // Enabled widgets on active objects at or below `root`, in drawing
    // order (depth, then creation).
    static std::vector<Ref<UIWidget>> DrawList(const GameObject& root);

private:
    int mWidth = 100;
    int mHeight = 100;
    Color mColor;
    int mDepth = 0;
    std::uint64_t mSerial = 0;
};

}  // namespace engine
