#pragma once

// Paints draw items with an SDL renderer: convex polygons as triangle fans
// through SDL_RenderGeometry with their outline on top, text from the text
// cache. Straight alpha throughout (SDL's blend mode).
//
// With an accelerated renderer (a GPU, the page's WebGL) the polygons and
// their outlines go to SDL as one batch of triangles up to each text, a few
// draw calls a frame instead of two per polygon; the software renderer
// (headless pictures, compared pixel for pixel) gets them one by one.
//
// NOTE: polygons are cut to the canvas (plus a margin) before they reach
// SDL: the software rasteriser works in fixed point and garbles triangles
// whose corners lie far outside, as a ground plane cut at the camera's
// near plane has.

#include <SDL.h>

#include <string>
#include <vector>

#include "frontend/draw_item.h"
#include "frontend/text_cache.h"

namespace frontend {

class Canvas {
public:
    void Open(SDL_Renderer* renderer, std::string fontPath, std::vector<std::string> fallbackFontPaths = {});
    void Close();

    // The canvas size, for cutting polygons; set on open and on resize.
    void SetSize(int width, int height);
    void Clear(const engine::Color& color);
    void Paint(const std::vector<DrawItem>& items);
    void Paint(const DrawItem& item);
    // Paints what is batched, and lets the text cache drop what this frame
    // did not use.
    void EndFrame();

    const TextCache& Text() const { return mText; }

private:
    void FillPolygon(const std::vector<glm::vec2>& points, const engine::Color& color);
    void OutlinePolygon(const std::vector<glm::vec2>& points, const engine::Color& color);
    void DrawText(const DrawItem& item);
    void Flush();

    SDL_Renderer* mRenderer = nullptr;
    TextCache mText;
    std::vector<SDL_Vertex> mVertices;
    std::vector<int> mIndices;
    std::vector<SDL_FPoint> mLine;
    std::vector<glm::vec2> mClipped;
    std::vector<glm::vec2> mScratch;
    bool mBatched = false;
    std::vector<SDL_Vertex> mBatch;
    std::vector<int> mBatchIndices;
    int mWidth = 1;
    int mHeight = 1;
};

// The part of convex polygon `in` inside the rectangle, into `out`.
void ClipToRect(const std::vector<glm::vec2>& in, glm::vec2 min, glm::vec2 max, std::vector<glm::vec2>& out,
                std::vector<glm::vec2>& scratch);

SDL_Color ToSdl(const engine::Color& color);

}  // namespace frontend
