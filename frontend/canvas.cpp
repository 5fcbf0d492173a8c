#include "frontend/canvas.h"

#include <algorithm>
#include <cmath>

namespace frontend {

namespace {

// Far enough out that the cut edges and their outlines stay off the canvas.
constexpr float kClipMargin = 8.0f;

// Keeps the side of one rectangle edge where inside(p) holds.
template <typename Inside, typename Cross>
void ClipEdge(const std::vector<glm::vec2>& in, std::vector<glm::vec2>& out, Inside inside, Cross cross) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        const glm::vec2& a = in[i];
        const glm::vec2& b = in[(i + 1) % in.size()];
        const bool ia = inside(a);
        if (ia) out.push_back(a);
        if (ia != inside(b)) out.push_back(cross(a, b));
    }
}

}  // namespace

void ClipToRect(const std::vector<glm::vec2>& in, glm::vec2 min, glm::vec2 max, std::vector<glm::vec2>& out,
                std::vector<glm::vec2>& scratch) {
    auto atX = [](float x) {
        return [x](glm::vec2 a, glm::vec2 b) { return glm::vec2(x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)); };
    };
    auto atY = [](float y) {
        return [y](glm::vec2 a, glm::vec2 b) { return glm::vec2(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y); };
    };
    ClipEdge(in, out, [&](glm::vec2 p) { return p.x >= min.x; }, atX(min.x));
    ClipEdge(out, scratch, [&](glm::vec2 p) { return p.x <= max.x; }, atX(max.x));
    ClipEdge(scratch, out, [&](glm::vec2 p) { return p.y >= min.y; }, atY(min.y));
    ClipEdge(out, scratch, [&](glm::vec2 p) { return p.y <= max.y; }, atY(max.y));
    out.swap(scratch);
}

SDL_Color ToSdl(const engine::Color& c) {
    auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

void Canvas::Open(SDL_Renderer* renderer, std::string fontPath, std::vector<std::string> fallbackFontPaths) {
    mRenderer = renderer;
    mText.Open(renderer, std::move(fontPath), std::move(fallbackFontPaths));
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    mBatched = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED) != 0;
}

void Canvas::Close() {
    mBatch.clear();
    mBatchIndices.clear();
    mText.Close();
    mRenderer = nullptr;
}

void Canvas::Flush() {
    if (mBatchIndices.empty()) return;
    SDL_RenderGeometry(mRenderer, nullptr, mBatch.data(), static_cast<int>(mBatch.size()), mBatchIndices.data(),
                       static_cast<int>(mBatchIndices.size()));
    mBatch.clear();
    mBatchIndices.clear();
}

void Canvas::EndFrame() {
    Flush();
    mText.EndFrame();
}

void Canvas::SetSize(int width, int height) {
    mWidth = std::max(1, width);
    mHeight = std::max(1, height);
}

void Canvas::Clear(const engine::Color& color) {
    mBatch.clear();
    mBatchIndices.clear();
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
    ClipToRect(item.points, glm::vec2(-kClipMargin),
               glm::vec2(static_cast<float>(mWidth) + kClipMargin, static_cast<float>(mHeight) + kClipMargin),
               mClipped, mScratch);
    if (mClipped.size() < 3) return;
    if (item.fill.a > 0.0f) FillPolygon(mClipped, item.fill);
    if (item.outline.a > 0.0f) OutlinePolygon(mClipped, item.outline);
}

void Canvas::FillPolygon(const std::vector<glm::vec2>& points, const engine::Color& color) {
    const SDL_Color c = ToSdl(color);
    mVertices.clear();
    mIndices.clear();
    // A fan around the centroid: a fan from one corner makes slivers of a
    // round outline, and the rasteriser drops pixels of slivers.
    glm::vec2 centroid(0.0f);
    for (const glm::vec2& p : points) centroid += p;
    centroid /= static_cast<float>(points.size());
    mVertices.push_back(SDL_Vertex{{centroid.x, centroid.y}, c, {0.0f, 0.0f}});
    for (const glm::vec2& p : points) mVertices.push_back(SDL_Vertex{{p.x, p.y}, c, {0.0f, 0.0f}});
    const int n = static_cast<int>(points.size());
    for (int i = 0; i < n; ++i) mIndices.insert(mIndices.end(), {0, 1 + i, 1 + (i + 1) % n});
    if (mBatched) {
        const int base = static_cast<int>(mBatch.size());
        mBatch.insert(mBatch.end(), mVertices.begin(), mVertices.end());
        for (const int i : mIndices) mBatchIndices.push_back(base + i);
        return;
    }
    SDL_RenderGeometry(mRenderer, nullptr, mVertices.data(), static_cast<int>(mVertices.size()), mIndices.data(),
                       static_cast<int>(mIndices.size()));
}

void Canvas::OutlinePolygon(const std::vector<glm::vec2>& points, const engine::Color& color) {
    const SDL_Color c = ToSdl(color);
    if (mBatched) {
        // Each edge a pixel-wide quad in the batch, in its place in the
        // painting order.
        for (size_t i = 0; i < points.size(); ++i) {
            const glm::vec2 a = points[i];
            const glm::vec2 b = points[(i + 1) % points.size()];
            const glm::vec2 along = b - a;
            const float length = std::hypot(along.x, along.y);
            if (length <= 0.0f) continue;
            const glm::vec2 side = glm::vec2(-along.y, along.x) * (0.5f / length);
            const int base = static_cast<int>(mBatch.size());
            for (const glm::vec2 p : {a + side, b + side, b - side, a - side}) {
                mBatch.push_back(SDL_Vertex{{p.x, p.y}, c, {0.0f, 0.0f}});
            }
            mBatchIndices.insert(mBatchIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        return;
    }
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
    // What was painted before the text stays under it.
    Flush();
    const SDL_Color c = ToSdl(item.fill);
    SDL_SetTextureColorMod(line.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(line.texture, c.a);
    const SDL_FRect to{std::round(item.center.x - static_cast<float>(line.width) * 0.5f),
                       std::round(item.center.y - static_cast<float>(line.height) * 0.5f),
                       static_cast<float>(line.width), static_cast<float>(line.height)};
    SDL_RenderCopyF(mRenderer, line.texture, nullptr, &to);
}

}  // namespace frontend
