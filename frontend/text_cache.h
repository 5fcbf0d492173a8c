#pragma once

// Rendered lines of text, kept as textures between frames. Labels mostly
// show the same text frame after frame, and rasterising with SDL_ttf every
// frame would cost far more than the rest of the drawing; entries not used
// for a while (a ping readout that moved on) are dropped.
//
// One main font and fallbacks: each character is drawn with the first font
// that has a glyph for it (DejaVu has no kana or kanji), the pieces set on
// one baseline.

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace frontend {

class TextCache {
public:
    static constexpr int kMinPixelSize = 4;
    static constexpr int kMaxPixelSize = 200;
    // Frames an unused texture is kept.
    static constexpr std::int64_t kKeepFrames = 120;
    static constexpr std::size_t kMaxEntries = 512;

    TextCache() = default;
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Loads nothing yet; fonts open on first use, one per pixel size.
    void Open(SDL_Renderer* renderer, std::string fontPath, std::vector<std::string> fallbackFontPaths = {});
    void Close();

    struct Line {
        SDL_Texture* texture = nullptr;  // owned by the cache; null: nothing to draw
        int width = 0;
        int height = 0;
    };
    // The line rendered white at `pixelSize`, to be tinted by colour and
    // alpha modulation; valid until the next EndFrame.
    Line Get(const std::string& text, int pixelSize);
    // Drops what went unused; counts frames.
    void EndFrame();

    std::size_t Size() const { return mLines.size(); }

private:
    // Font 0 is the main one, then the fallbacks in order.
    TTF_Font* Font(std::size_t index, int pixelSize);
    SDL_Surface* Render(const std::string& text, int pixelSize);

    struct Entry {
        Line line;
        std::int64_t lastUsed = 0;
    };
    SDL_Renderer* mRenderer = nullptr;
    std::vector<std::string> mFontPaths;
    std::vector<bool> mFontFailed;
    std::map<std::pair<std::size_t, int>, TTF_Font*> mFonts;
    std::map<std::tuple<int, std::string>, Entry> mLines;
    std::int64_t mFrame = 0;
};

}  // namespace frontend
