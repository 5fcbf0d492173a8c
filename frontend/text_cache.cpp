#include "frontend/text_cache.h"

#include <algorithm>
#include <vector>

#include "engine/core/log.h"

namespace frontend {

namespace {
constexpr const char* kTag = "frontend";
}

TextCache::~TextCache() { Close(); }

void TextCache::Open(SDL_Renderer* renderer, std::string fontPath) {
    Close();
    mRenderer = renderer;
    mFontPath = std::move(fontPath);
    mFontFailed = false;
}

void TextCache::Close() {
    for (auto& [key, entry] : mLines) {
        if (entry.line.texture) SDL_DestroyTexture(entry.line.texture);
    }
    mLines.clear();
    for (auto& [size, font] : mFonts) TTF_CloseFont(font);
    mFonts.clear();
    mRenderer = nullptr;
}

TTF_Font* TextCache::Font(int pixelSize) {
    if (auto it = mFonts.find(pixelSize); it != mFonts.end()) return it->second;
    if (mFontFailed) return nullptr;
    TTF_Font* font = TTF_OpenFont(mFontPath.c_str(), pixelSize);
    if (!font) {
        // Once: without the font the UI still draws, only without text.
        engine::Log::Error(kTag, "cannot open the font {}: {}; labels are not drawn", mFontPath, TTF_GetError());
        mFontFailed = true;
        return nullptr;
    }
    mFonts.emplace(pixelSize, font);
    return font;
}

TextCache::Line TextCache::Get(const std::string& text, int pixelSize) {
    if (!mRenderer || text.empty()) return {};
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    auto key = std::make_tuple(pixelSize, text);
    if (auto it = mLines.find(key); it != mLines.end()) {
        it->second.lastUsed = mFrame;
        return it->second.line;
    }
    Entry entry;
    entry.lastUsed = mFrame;
    if (TTF_Font* font = Font(pixelSize)) {
        if (SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255})) {
            entry.line.texture = SDL_CreateTextureFromSurface(mRenderer, surface);
            entry.line.width = surface->w;
            entry.line.height = surface->h;
            SDL_FreeSurface(surface);
            if (entry.line.texture) SDL_SetTextureBlendMode(entry.line.texture, SDL_BLENDMODE_BLEND);
        }
    }
    // A line that failed to render is remembered too, so it is not retried
    // (and logged) every frame.
    mLines.emplace(std::move(key), entry);
    return entry.line;
}

void TextCache::EndFrame() {
    ++mFrame;
    std::vector<decltype(mLines)::iterator> stale;
    for (auto it = mLines.begin(); it != mLines.end(); ++it) {
        if (mFrame - it->second.lastUsed > kKeepFrames) stale.push_back(it);
    }
    // Past the cap, the longest unused go first.
    if (mLines.size() - stale.size() > kMaxEntries) {
        std::vector<decltype(mLines)::iterator> all;
        for (auto it = mLines.begin(); it != mLines.end(); ++it) all.push_back(it);
        std::sort(all.begin(), all.end(), [](auto a, auto b) { return a->second.lastUsed < b->second.lastUsed; });
        all.resize(mLines.size() - kMaxEntries);
        stale = std::move(all);
    }
    for (auto it : stale) {
        if (it->second.line.texture) SDL_DestroyTexture(it->second.line.texture);
        mLines.erase(it);
    }
}

}  // namespace frontend
