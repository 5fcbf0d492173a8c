#pragma once

// Rendered lines of text, kept between frames. Labels mostly show the same
// text frame after frame, and rasterising with SDL_ttf every frame would
// cost far more than the rest of the drawing; entries not used for a while
// (a ping readout that moved on) are dropped.
//
// Each line gets a texture of its own, or, with an atlas (GPU renderers),
// a place in the atlas's one texture, so a frame's text is drawn without a
// texture switch per label. A line the full atlas has no room for is given
// a texture of its own for the frame; at the frame's end the atlas is
// emptied and the lines still in use placed again.
//
// One main font and fallbacks: each character is drawn with the first font
// that has a glyph for it (DejaVu has no kana or kanji), the pieces set on
// one baseline.

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/text_atlas.h"

namespace frontend {

class TextCache {
public:
    static constexpr int kMinPixelSize = 4;
    static constexpr int kMaxPixelSize = 200;
    // Frames an unused line is kept.
    static constexpr std::int64_t kKeepFrames = 120;
    static constexpr std::size_t kMaxEntries = 512;
    // The atlas's side, in texels.
    static constexpr int kAtlasSize = 1024;

    TextCache() = default;
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Loads nothing yet; fonts open on first use, one per pixel size. With
    // `atlas` the lines go into one texture (when the renderer can make it).
    void Open(SDL_Renderer* renderer, std::string fontPath, std::vector<std::string> fallbackFontPaths = {},
              bool atlas = false);
    void Close();

    struct Line {
        SDL_Texture* texture = nullptr;  // owned by the cache; null: nothing to draw
        // Where the line is in it: the whole texture, or its place in the atlas.
        SDL_Rect source{0, 0, 0, 0};
        int width = 0;
        int height = 0;
    };
    // The line rendered white at `pixelSize`, to be tinted by colour and
    // alpha modulation (own textures) or by vertex colour (the atlas);
    // valid until the next EndFrame.
    Line Get(std::string_view text, int pixelSize);
    // Drops what went unused, places the atlas's lines again when it ran
    // full; counts frames.
    void EndFrame();

    std::size_t Size() const { return mLines.size(); }
    // Null without an atlas.
    const TextAtlas* Atlas() const { return mAtlas.IsOpen() ? &mAtlas : nullptr; }

private:
    // Font 0 is the main one, then the fallbacks in order.
    TTF_Font* Font(std::size_t index, int pixelSize);
    SDL_Surface* Render(const std::string& text, int pixelSize);
    void Repack();

    struct Key {
        int pixelSize;
        std::string text;
    };
    struct KeyView {
        int pixelSize;
        std::string_view text;
    };
    struct KeyLess {
        using is_transparent = void;
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const {
            if (a.pixelSize != b.pixelSize) return a.pixelSize < b.pixelSize;
            return std::string_view(a.text) < std::string_view(b.text);
        }
    };
    struct Entry {
        Line line;
        // Its own texture: the line's, or, with the atlas, the one it had
        // while the atlas was full.
        SDL_Texture* own = nullptr;
        // With the atlas: the picture, kept to be placed again.
        SDL_Surface* picture = nullptr;
        bool placed = false;
        std::int64_t lastUsed = 0;
    };
    void Forget(Entry& entry);
    void GiveOwnTexture(Entry& entry);

    SDL_Renderer* mRenderer = nullptr;
    std::vector<std::string> mFontPaths;
    std::vector<bool> mFontFailed;
    std::map<std::pair<std::size_t, int>, TTF_Font*> mFonts;
    std::map<Key, Entry, KeyLess> mLines;
    TextAtlas mAtlas;
    bool mAtlasFull = false;
    std::int64_t mFrame = 0;
};

}  // namespace frontend
