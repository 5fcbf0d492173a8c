#pragma once

// Paints a draw list with an SDL renderer: convex polygons as triangle
// fans with their outline on top, text from the text cache. Straight alpha
// throughout (SDL's blend mode).
//
// With an accelerated renderer (a GPU, the page's WebGL) the whole list
// goes to SDL as one batch of triangles on one texture, the text atlas:
// flat colour from its white block, text from its lines, so a frame is a
// draw call or two instead of a few per label. The software renderer
// (headless pictures, compared pixel for pixel) gets the shapes one by one,
// each line of text from a texture of its own.
//
// NOTE: polygons are cut to the canvas (plus a margin) before they reach
// SDL: the software rasteriser works in fixed point and garbles triangles
// whose corners lie far outside, as a ground plane cut at the camera's
// near plane has.

#include <SDL.h>

#include <span>
#include <string>
#include <vector>

#include "frontend/draw_list.h"
#include "frontend/text_cache.h"

namespace frontend {

class Canvas {
public:
    void Open(SDL_Renderer* renderer, std::string fontPath, std::vector<std::string> fallbackFontPaths = {});
    void Close();

    // The canvas size, for cutting polygons; set on open and on resize.
    void SetSize(int width, int height);
    void Clear(const engine::Color& color);
    void Paint(const DrawList& list);
    // Paints what is batched, and lets the text cache drop what this frame
    // did not use.
    void EndFrame();

    const TextCache& Text() const { return mText; }

private:
    void PaintPolygon(std::span<const glm::vec2> points, const DrawItem& item);
    void FillPolygon(const std::vector<glm::vec2>& points, const engine::Color& color);
    void OutlinePolygon(const std::vector<glm::vec2>& points, const engine::Color& color);
    void DrawText(const DrawItem& item);
    void Flush();
    void Batch(float x, float y, SDL_Color color, float u, float v) {
        mBatch.push_back(SDL_Vertex{{x, y}, color, {u, v}});
    }

    SDL_Renderer* mRenderer = nullptr;
    TextCache mText;
    std::vector<SDL_Vertex> mVertices;
    std::vector<int> mIndices;
    std::vector<SDL_FPoint> mLine;
    std::vector<glm::vec2> mClipped;
    std::vector<glm::vec2> mScratch;
    bool mBatched = false;
    // The batch's triangles, three vertices each, on the atlas's texture
    // (none without an atlas).
    std::vector<SDL_Vertex> mBatch;
    SDL_Texture* mBatchTexture = nullptr;
    float mWhiteU = 0.0f;
    float mWhiteV = 0.0f;
    float mAtlasScale = 1.0f;
    int mWidth = 1;
    int mHeight = 1;
};

// The part of convex polygon `in` inside the rectangle, into `out`.
void ClipToRect(std::span<const glm::vec2> in, glm::vec2 min, glm::vec2 max, std::vector<glm::vec2>& out,
                std::vector<glm::vec2>& scratch);

SDL_Color ToSdl(const engine::Color& color);

}  // namespace frontend
