/*
 * Paints draw lists by one of two routes, picked in Open from the renderer's flags: on an
 * accelerated renderer shapes and atlas text are appended to mBatch, otherwise each goes to SDL at
 * once. Paint takes the items in order, cutting polygons with ClipToRect before the fill and the
 * outline. Batched triangles reach SDL late, so code that draws directly must call Flush first to
 * keep the painting order. A frame is Clear, then Paint once or more, then EndFrame, which sends
 * what is left.
 */
#include "frontend/canvas.h"

#include <algorithm>
#include <cmath>

namespace frontend {

namespace {

// Far enough out that the cut edges and their outlines stay off the canvas.
constexpr float kClipMargin = 8.0f;

// Keeps the side of one rectangle edge where inside(p) holds.
template <typename Points, typename Inside, typename Cross>
void ClipEdge(const Points& in, std::vector<glm::vec2>& out, Inside inside, Cross cross) {
    // `in` must not be the vector behind `out`, which is emptied before `in` is read.
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        const glm::vec2& a = in[i];
        const glm::vec2& b = in[(i + 1) % in.size()];
        const bool ia = inside(a);
        if (ia) out.push_back(a);
        // A crossing is added only when the ends lie on different sides, so the divisor in `cross`
        // is not zero. Cut at x = -8, the edge from (-10, 0) to (-6, 4) gives (-8, 2).
        if (ia != inside(b)) out.push_back(cross(a, b));
    }
}

}  // namespace

// Cuts by one side after another, each pass reading what the last one wrote, so `in`, `out` and
// `scratch` must not share memory. A convex shape gains at most one corner per side: a triangle
// leaves with seven at most.
void ClipToRect(std::span<const glm::vec2> in, glm::vec2 min, glm::vec2 max, std::vector<glm::vec2>& out,
                std::vector<glm::vec2>& scratch) {
    auto atX = [](float x) {
        return [x](glm::vec2 a, glm::vec2 b) { return glm::vec2(x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)); };
    };
    auto atY = [](float y) {
        return [y](glm::vec2 a, glm::vec2 b) { return glm::vec2(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y); };
    };
    // Most shapes lie wholly inside, and come out as they went in.
    if (std::all_of(in.begin(), in.end(),
                    [&](glm::vec2 p) { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; })) {
        out.assign(in.begin(), in.end());
        return;
    }
    ClipEdge(in, out, [&](glm::vec2 p) { return p.x >= min.x; }, atX(min.x));
    ClipEdge(out, scratch, [&](glm::vec2 p) { return p.x <= max.x; }, atX(max.x));
    ClipEdge(scratch, out, [&](glm::vec2 p) { return p.y >= min.y; }, atY(min.y));
    ClipEdge(out, scratch, [&](glm::vec2 p) { return p.y <= max.y; }, atY(max.y));
    // The fourth pass ended in `scratch`; the swap hands it over without a copy and keeps both
    // buffers for reuse.
    out.swap(scratch);
}

SDL_Color ToSdl(const engine::Color& c) {
    // Clamped first, since a value past 1 would not fit in a byte. 0.5 gives 127.5, which rounds
    // to 128.
    auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

void Canvas::Open(SDL_Renderer* renderer, std::string fontPath, std::vector<std::string> fallbackFontPaths) {
    mRenderer = renderer;
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    mBatched = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED) != 0;
    mText.Open(renderer, std::move(fontPath), std::move(fallbackFontPaths), mBatched);
}

void Canvas::Close() {
    // Triangles still waiting are dropped, not painted. The renderer itself stays alive for its
    // owner to destroy.
    mBatch.clear();
    mBatchTexture = nullptr;
    mText.Close();
    mRenderer = nullptr;
}

void Canvas::Flush() {
    if (mBatch.empty()) return;
    // Without an index array SDL takes the vertices three at a time, so callers must add whole
    // triangles.
    SDL_RenderGeometry(mRenderer, mBatchTexture, mBatch.data(), static_cast<int>(mBatch.size()), nullptr, 0);
    mBatch.clear();
}

void Canvas::EndFrame() {
    Flush();
    // The atlas may be packed again here (and its texture change): the
    // batch is out first.
    mText.EndFrame();
}

void Canvas::SetSize(int width, int height) {
    mWidth = std::max(1, width);
    mHeight = std::max(1, height);
}

void Canvas::Clear(const engine::Color& color) {
    // Triangles left from before would otherwise be painted over the new background.
    mBatch.clear();
    const SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawColor(mRenderer, c.r, c.g, c.b, 255);
    SDL_RenderClear(mRenderer);
}

void Canvas::Paint(const DrawList& list) {
    if (mBatched) {
        const TextAtlas* atlas = mText.Atlas();
        mBatchTexture = atlas ? atlas->Texture() : nullptr;
        mWhiteU = atlas ? atlas->WhiteU() : 0.0f;
        mWhiteV = atlas ? atlas->WhiteV() : 0.0f;
        mAtlasScale = atlas ? 1.0f / static_cast<float>(atlas->Size()) : 1.0f;
    }
    for (const DrawItem& item : list.items) {
        if (item.kind == DrawItem::Kind::Text) DrawText(item);
        else PaintPolygon(list.PointsOf(item), item);
    }
}

void Canvas::PaintPolygon(std::span<const glm::vec2> points, const DrawItem& item) {
    if (points.size() < 3) return;
    ClipToRect(points, glm::vec2(-kClipMargin),
               glm::vec2(static_cast<float>(mWidth) + kClipMargin, static_cast<float>(mHeight) + kClipMargin),
               mClipped, mScratch);
    // A shape wholly outside loses its corners in the cut, and the fill below relies on at least
    // three.
    if (mClipped.size() < 3) return;
    if (item.fill.a > 0.0f) FillPolygon(mClipped, item.fill);
    if (item.outline.a > 0.0f) OutlinePolygon(mClipped, item.outline);
}

void Canvas::FillPolygon(const std::vector<glm::vec2>& points, const engine::Color& color) {
    const SDL_Color c = ToSdl(color);
    if (mBatched) {
        // A fan from the first corner: a GPU fills the thin triangles of a
        // round outline as well as any.
        for (size_t i = 1; i + 1 < points.size(); ++i) {
            // n corners give n - 2 triangles: a quad becomes 0 1 2 and 0 2 3, six vertices.
            for (const glm::vec2& p : {points[0], points[i], points[i + 1]}) Batch(p.x, p.y, c, mWhiteU, mWhiteV);
        }
        return;
    }
    mVertices.clear();
    mIndices.clear();
    // A fan around the centroid: a fan from one corner makes slivers of a
    // round outline, and the software rasteriser drops pixels of slivers.
    glm::vec2 centroid(0.0f);
    for (const glm::vec2& p : points) centroid += p;
    centroid /= static_cast<float>(points.size());
    mVertices.push_back(SDL_Vertex{{centroid.x, centroid.y}, c, {0.0f, 0.0f}});
    for (const glm::vec2& p : points) mVertices.push_back(SDL_Vertex{{p.x, p.y}, c, {0.0f, 0.0f}});
    const int n = static_cast<int>(points.size());
    // The remainder closes the fan: with four corners the last triangle is 0, 4, 1.
    for (int i = 0; i < n; ++i) mIndices.insert(mIndices.end(), {0, 1 + i, 1 + (i + 1) % n});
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
            // Two equal corners give no direction, and would divide by zero below.
            if (length <= 0.0f) continue;
            // Half a pixel to either side: the edge (0, 0) to (10, 0) gets side (0, 0.5), so its
            // quad spans y from -0.5 to 0.5.
            const glm::vec2 side = glm::vec2(-along.y, along.x) * (0.5f / length);
            const glm::vec2 q[4] = {a + side, b + side, b - side, a - side};
            for (const int k : {0, 1, 2, 0, 2, 3}) Batch(q[k].x, q[k].y, c, mWhiteU, mWhiteV);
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
    // The negated comparison also turns away a size that is not a number.
    if (item.text.empty() || !(item.pixelSize >= 1.0f) || item.fill.a <= 0.0f) return;
    const TextCache::Line line = mText.Get(item.text, static_cast<int>(std::lround(item.pixelSize)));
    if (!line.texture) return;
    const SDL_Color c = ToSdl(item.fill);
    const SDL_FRect to{std::round(item.center.x - static_cast<float>(line.width) * 0.5f),
                       std::round(item.center.y - static_cast<float>(line.height) * 0.5f),
                       static_cast<float>(line.width), static_cast<float>(line.height)};
    if (mBatched && line.texture == mBatchTexture) {
        const float u0 = static_cast<float>(line.source.x) * mAtlasScale;
        const float v0 = static_cast<float>(line.source.y) * mAtlasScale;
        const float u1 = static_cast<float>(line.source.x + line.source.w) * mAtlasScale;
        const float v1 = static_cast<float>(line.source.y + line.source.h) * mAtlasScale;
        const float x1 = to.x + to.w;
        const float y1 = to.y + to.h;
        Batch(to.x, to.y, c, u0, v0);
        Batch(x1, to.y, c, u1, v0);
        Batch(x1, y1, c, u1, v1);
        Batch(to.x, to.y, c, u0, v0);
        Batch(x1, y1, c, u1, v1);
        Batch(to.x, y1, c, u0, v1);
        return;
    }
    // A texture of its own: what was painted before the text stays under it.
    Flush();
    // The colour stays set on the texture, so it is set again before each copy.
    SDL_SetTextureColorMod(line.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(line.texture, c.a);
    SDL_RenderCopyF(mRenderer, line.texture, nullptr, &to);
}

}  // namespace frontend
