#include "frontend/text_atlas.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace frontend {

namespace {

// Empty texels around each picture, so that filtering never reaches a
// neighbour.
constexpr int kGap = 1;
// The white block in the top left corner; its middle texel is sampled.
constexpr int kWhiteSize = 4;
// A shelf takes pictures up to this much shorter than itself.
constexpr int kShelfSlackPercent = 25;

// The largest square texture the renderer makes.
int MaxSize(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    int size = 1 << 14;
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        if (info.max_texture_width > 0) size = std::min(size, info.max_texture_width);
        if (info.max_texture_height > 0) size = std::min(size, info.max_texture_height);
    }
    return size;
}

}  // namespace

TextAtlas::~TextAtlas() { Close(); }

bool TextAtlas::Open(SDL_Renderer* renderer, int size) {
    Close();
    size = std::min(size, MaxSize(renderer));
    if (size < 64) return false;
    mRenderer = renderer;
    mTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, size, size);
    if (!mTexture) return false;
    mSize = size;
    SDL_SetTextureBlendMode(mTexture, SDL_BLENDMODE_BLEND);
#ifndef __EMSCRIPTEN__
    // A new texture's texels are not defined everywhere: every one is set.
    // (WebGL makes new textures clear itself, and the page's first frame
    // would wait for the upload.)
    const std::vector<Uint32> clear(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    SDL_UpdateTexture(mTexture, nullptr, clear.data(), size * 4);
#endif
    std::array<Uint32, kWhiteSize * kWhiteSize> white;
    white.fill(0xFFFFFFFFu);
    const SDL_Rect block{0, 0, kWhiteSize, kWhiteSize};
    SDL_UpdateTexture(mTexture, &block, white.data(), kWhiteSize * 4);
    mWhite = (static_cast<float>(kWhiteSize) * 0.5f) / static_cast<float>(size);
    Clear();
    return true;
}

bool TextAtlas::Grow() {
    const int old = mSize;
    if (!mTexture || old * 2 > MaxSize(mRenderer)) return false;
    if (Open(mRenderer, old * 2)) return true;
    if (!IsOpen()) Open(mRenderer, old);
    return false;
}

void TextAtlas::Close() {
    if (mTexture) SDL_DestroyTexture(mTexture);
    mTexture = nullptr;
    mSize = 0;
    mShelves.clear();
}

void TextAtlas::Clear() {
    // The white block sits at the start of the first shelf.
    mShelves.assign(1, Shelf{0, kWhiteSize + kGap, kWhiteSize + kGap});
    mTop = kWhiteSize + kGap;
}

bool TextAtlas::Place(int w, int h, SDL_Rect& at) {
    if (!mTexture || w <= 0 || h <= 0) return false;
    const int needW = w + kGap;
    const int needH = h + kGap;
    if (needW > mSize) return false;
    for (Shelf& shelf : mShelves) {
        if (shelf.height < needH || shelf.height > needH + needH * kShelfSlackPercent / 100) continue;
        if (shelf.x + needW > mSize) continue;
        at = {shelf.x, shelf.y, w, h};
        shelf.x += needW;
        return true;
    }
    if (mTop + needH > mSize) return false;
    mShelves.push_back({mTop, needH, needW});
    at = {0, mTop, w, h};
    mTop += needH;
    return true;
}

void TextAtlas::Upload(const SDL_Rect& at, const SDL_Surface& picture) {
    if (!mTexture) return;
    SDL_UpdateTexture(mTexture, &at, picture.pixels, picture.pitch);
}

}  // namespace frontend
