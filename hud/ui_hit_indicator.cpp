/*
 * Lights the screen edges that face a shot and fades them out. Show lays out the strips, switches
 * on those EdgesFor picks and sets the end time in mUntil; Update derives the alpha from the time
 * left and hides the strips at the end. A new hit during a fade replaces the lit edges and
 * restarts the time.
 */
#include "hud/ui_hit_indicator.h"

#include <glm/geometric.hpp>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace hud {

namespace {

// A direction this close to a diagonal lights both edges of the corner.
constexpr float kCornerShare = 0.6f;
constexpr float kPeakAlpha = 0.7f;

}  // namespace

// An edge lights when its axis has at least 0.6 of the other's length: (1, 0.5) lights only right,
// (1, 0.7) right and top. The longer axis passes its own test, so some edge is always lit.
std::array<bool, UIHitIndicator::kEdges> UIHitIndicator::EdgesFor(glm::vec2 d) {
    std::array<bool, kEdges> lit{};
    const float ax = std::fabs(d.x), ay = std::fabs(d.y);
    // Written as a negation so that NaN, which fails every comparison, also lands here.
    if (!(ax > 1e-6f || ay > 1e-6f) || !std::isfinite(ax) || !std::isfinite(ay)) {
        lit.fill(true);
        return lit;
    }
    if (ax >= ay * kCornerShare) lit[d.x < 0.0f ? kLeft : kRight] = true;
    if (ay >= ax * kCornerShare) lit[d.y < 0.0f ? kBottom : kTop] = true;
    return lit;
}

void UIHitIndicator::Show(glm::vec2 screenDirection) {
    Layout();
    const std::array<bool, kEdges> lit = EdgesFor(screenDirection);
    for (int e = 0; e < kEdges; ++e) {
        if (!mEdges[e]) continue;
        mEdges[e]->GetGameObject().SetActive(lit[e]);
        mEdges[e]->SetAlpha(kPeakAlpha);
    }
    mUntil = engine::Time::GameTime() + kSeconds;
}

bool UIHitIndicator::Shown(Edge edge) const {
    return mEdges[edge] && mEdges[edge]->GetGameObject().ActiveSelf();
}

void UIHitIndicator::Layout() {
    if (!mRoot) return;
    const glm::vec2 size = mRoot->VirtualSize();
    const float hw = size.x * 0.5f, hh = size.y * 0.5f, t = kThickness;
    // Centre x, centre y, width and height, in the order of Edge. On a 1280 by 720 root the left
    // strip is centred at x = -617.
    const std::array<glm::vec4, kEdges> boxes{{
        {-hw + t * 0.5f, 0.0f, t, size.y},
        {hw - t * 0.5f, 0.0f, t, size.y},
        {0.0f, hh - t * 0.5f, size.x, t},
        {0.0f, -hh + t * 0.5f, size.x, t},
    }};
    for (int e = 0; e < kEdges; ++e) {
        if (!mEdges[e]) continue;
        mEdges[e]->GetTransform().SetLocalPosition({boxes[e].x, boxes[e].y, 0.0f});
        mEdges[e]->SetDimensions(static_cast<int>(boxes[e].z), static_cast<int>(std::ceil(boxes[e].w)));
    }
}

void UIHitIndicator::Update() {
    if (mUntil <= 0.0) return;
    const double left = mUntil - engine::Time::GameTime();
    // Linear fade: with 0.35 s of 0.7 left, alpha is 0.35.
    const float alpha = left > 0.0 ? kPeakAlpha * static_cast<float>(left / kSeconds) : 0.0f;
    for (const engine::Ref<engine::UISprite>& edge : mEdges) {
        if (!edge || !edge->GetGameObject().ActiveSelf()) continue;
        if (left > 0.0) edge->SetAlpha(alpha);
        else edge->GetGameObject().SetActive(false);
    }
    // Zero marks the indicator idle, so later frames return at once.
    if (left <= 0.0) mUntil = 0.0;
}

void UIHitIndicator::OnDestroy() {
    for (auto& e : mEdges) e.Reset();
    mRoot.Reset();
}

}  // namespace hud
