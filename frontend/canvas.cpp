#include "frontend/canvas.h"

#include <algorithm>
#include <cmath>

namespace frontend {

SDL_Color ToSdl(const engine::Color& c) {
    auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

void Canvas::Open(SDL_Renderer* renderer, std::string fontPath) {
    mRenderer = renderer;
    mText.Open(renderer, std::move(fontPath));
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
}

void Canvas::Close() {
    mText.Close();
    mRenderer = nullptr;
}

void Canvas::Clear(const engine::Color& color) {
    const SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawColor(mRenderer, c.r, c.g, c.b, 255);
    SDL_RenderClear(mRenderer);
}

void Canvas::Paint(const std::vector<DrawItem>& items) {
    for (const DrawItem& item : items) Paint(item);
}

void Canvas::Paint(const DrawItem& item) {
    if (item.kind == DrawItem::Kind::Text) {
        DrawText(item);
        return;
    }
    if (item.points.size() < 3) return;
    if (item.fill.a > 0.0f) FillPolygon(item.points, item.fill);
    if (item.outline.a > 0.0f) OutlinePolygon(item.points, item.outline);
}

void Canvas::FillPolygon(const std::vector<glm::vec2>& points, const engine::Color& color) {
    const SDL_Color c = ToSdl(color);
    mVertices.clear();
    mIndices.clear();
    for (const glm::vec2& p : points) mVertices.push_back(SDL_Vertex{{p.x, p.y}, c, {0.0f, 0.0f}});
    for (int i = 1; i + 1 < static_cast<int>(points.size()); ++i) {
        mIndices.insert(mIndices.end(), {0, i, i + 1});
    }
    SDL_RenderGeometry(mRenderer, nullptr, mVertices.data(), static_cast<int>(mVertices.size()), mIndices.data(),
                       static_cast<int>(mIndices.size()));
}

void Canvas::OutlinePolygon(const std::vector<glm::vec2>& points, const engine::Color& color) {
    const SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawColor(mRenderer, c.r, c.g, c.b, c.a);
    mLine.clear();
    for (const glm::vec2& p : points) mLine.push_back({p.x, p.y});
    mLine.push_back(mLine.front());
    SDL_RenderDrawLinesF(mRenderer, mLine.data(), static_cast<int>(mLine.size()));
}

void Canvas::DrawText(const DrawItem& item) {
    if (item.text.empty() || !(item.pixelSize >= 1.0f) || item.fill.a <= 0.0f) return;
    const TextCache::Line line = mText.Get(item.text, static_cast<int>(std::lround(item.pixelSize)));
    if (!line.texture) return;
    const SDL_Color c = ToSdl(item.fill);
    SDL_SetTextureColorMod(line.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(line.texture, c.a);
    const SDL_FRect to{std::round(item.center.x - static_cast<float>(line.width) * 0.5f),
                       std::round(item.center.y - static_cast<float>(line.height) * 0.5f),
                       static_cast<float>(line.width), static_cast<float>(line.height)};
    SDL_RenderCopyF(mRenderer, line.texture, nullptr, &to);
}

}  // namespace frontend
