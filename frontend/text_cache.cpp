/*
 * Turns text into textures ready to draw and keeps them from frame to frame. Get looks a line up
 * by size and text; on a miss Render draws it with the fonts that Font opens on demand, and the
 * result goes into the atlas or a texture of its own. Get stamps entries with the frame counter;
 * EndFrame advances it, drops old entries by those stamps and has Repack refill an atlas that ran
 * full. Open comes before Get, and EndFrame once per frame, after the frame's lines have been
 * drawn, since it may destroy their textures.
 */
#include "frontend/text_cache.h"

#include <algorithm>
#include <vector>

#include "engine/core/log.h"

namespace frontend {

namespace {
constexpr const char* kTag = "frontend";
}

TextCache::~TextCache() {
    Close();
}

void TextCache::Open(SDL_Renderer* renderer, std::string fontPath, std::vector<std::string> fallbackFontPaths,
                     bool atlas) {
    Close();
    mRenderer = renderer;
    // When this fails the atlas stays closed, and Get takes its path without one for every line.
    if (atlas && !mAtlas.Open(renderer, kAtlasSize)) {
        engine::Log::Warning(kTag, "no texture for the text atlas ({}); each line gets one of its own", SDL_GetError());
    }
    mFontPaths.clear();
    mFontPaths.push_back(std::move(fontPath));
    for (auto& path : fallbackFontPaths) mFontPaths.push_back(std::move(path));
    // Runs parallel to mFontPaths: one flag for each path, at the same index.
    mFontFailed.assign(mFontPaths.size(), false);
}

// Must run while the renderer and SDL_ttf are still alive, as it destroys textures and closes
// fonts. It can be called twice, since everything is emptied or nulled; afterwards Get returns
// empty lines until the next Open.
void TextCache::Close() {
    for (auto& [key, entry] : mLines) Forget(entry);
    mLines.clear();
    mAtlas.Close();
    mAtlasFull = false;
    for (auto& [key, font] : mFonts) TTF_CloseFont(font);
    mFonts.clear();
    mRenderer = nullptr;
}

TTF_Font* TextCache::Font(std::size_t index, int pixelSize) {
    // Looked up before the failure flag, so sizes already open go on working after another size of
    // the same font has failed.
    if (auto it = mFonts.find({index, pixelSize}); it != mFonts.end()) return it->second;
    if (index >= mFontPaths.size() || mFontFailed[index]) return nullptr;
    TTF_Font* font = TTF_OpenFont(mFontPaths[index].c_str(), pixelSize);
    if (!font) {
        // Once: without the main font the UI still draws, only without text;
        // without a fallback its characters are left to the main font.
        engine::Log::Error(
            kTag, "cannot open the font {}: {}; {}", mFontPaths[index], TTF_GetError(),
            index == 0 ? "labels are not drawn" : "its characters fall back to the main font");
        // The flag covers the file, not the size: after one failure no further size of this font
        // is tried until the next Open.
        mFontFailed[index] = true;
        return nullptr;
    }
    mFonts.emplace(std::make_pair(index, pixelSize), font);
    return font;
}

namespace {

// The code point at text[at] and the length of its UTF-8 sequence; a byte
// that starts no valid sequence counts as one character of its own.
std::pair<Uint32, std::size_t> NextCodePoint(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    // A length of 1 lets the caller step past a bad or cut-off sequence; 0 would keep its loop in
    // place forever.
    if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
    // The mask strips the length bits from the lead byte. For E3 81 82 the length is 3, the mask
    // 0x0F and the start value 3; the two bytes that follow make it 0xC1 and then 0x3042.
    Uint32 cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {0xFFFD, 1};
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    return {cp, length};
}

}  // namespace

// The caller owns the surface returned. Null when the main font cannot be opened or nothing could
// be drawn.
SDL_Surface* TextCache::Render(const std::string& text, int pixelSize) {
    TTF_Font* main = Font(0, pixelSize);
    if (!main) return nullptr;
    // Runs of characters that one font draws.
    struct Run {
        std::size_t font;
        std::string text;
    };
    std::vector<Run> runs;
    for (std::size_t at = 0; at < text.size();) {
        const auto [cp, length] = NextCodePoint(text, at);
        // Stays 0 when no font has the character, which leaves it to the main font.
        std::size_t chosen = 0;
        if (!TTF_GlyphIsProvided32(main, cp)) {
            for (std::size_t i = 1; i < mFontPaths.size(); ++i) {
                TTF_Font* font = Font(i, pixelSize);
                if (font && TTF_GlyphIsProvided32(font, cp)) {
                    chosen = i;
                    break;
                }
            }
        }
        // Neighbours with the same font share a run. If only the first fallback has the kanji, "HP
        // 東京!" becomes three runs, with fonts 0, 1 and 0.
        if (runs.empty() || runs.back().font != chosen) runs.push_back({chosen, {}});
        runs.back().text.append(text, at, length);
        at += length;
    }
    const SDL_Color white{255, 255, 255, 255};
    // Text that the main font covers alone needs no joining of pieces.
    if (runs.size() == 1 && runs[0].font == 0)
        return TTF_RenderUTF8_Blended(main, text.c_str(), white);

    std::vector<SDL_Surface*> pieces;
    std::vector<int> ascents;
    int width = 0, ascent = 0;
    for (const Run& run : runs) {
        // Not null: a fallback is chosen only after it opened at this size, so this finds it in
        // mFonts.
        TTF_Font* font = Font(run.font, pixelSize);
        SDL_Surface* piece = TTF_RenderUTF8_Blended(font, run.text.c_str(), white);
        pieces.push_back(piece);
        ascents.push_back(TTF_FontAscent(font));
        if (piece) width += piece->w;
        ascent = std::max(ascent, ascents.back());
    }
    int height = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // A piece starts lower by what its ascent lacks to the largest one, which puts all
        // baselines level. With ascents 15 and 18 and heights 20 and 23, the first starts 3 down
        // and the line is max(3 + 20, 0 + 23) = 23 high.
        if (pieces[i]) height = std::max(height, ascent - ascents[i] + pieces[i]->h);
    }
    SDL_Surface* line =
        width > 0 && height > 0
            ? SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)
            : nullptr;
    int x = 0;
    // Runs even when there is no line to copy to, because the pieces have to be freed.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i]) continue;
        if (line) {
            // Copied as they are, alpha included: the line starts transparent.
            SDL_SetSurfaceBlendMode(pieces[i], SDL_BLENDMODE_NONE);
            SDL_Rect at{x, ascent - ascents[i], pieces[i]->w, pieces[i]->h};
            SDL_BlitSurface(pieces[i], nullptr, line, &at);
        }
        x += pieces[i]->w;
        SDL_FreeSurface(pieces[i]);
    }
    return line;
}

void TextCache::GiveOwnTexture(Entry& entry) {
    // An entry that already has a texture keeps it, so Repack can call this for lines that missed
    // the atlas before.
    if (entry.own || !entry.picture) return;
    entry.own = SDL_CreateTextureFromSurface(mRenderer, entry.picture);
    if (entry.own) SDL_SetTextureBlendMode(entry.own, SDL_BLENDMODE_BLEND);
}

// Frees only what the entry owns. Its place in the atlas stays taken until the next Repack, and
// the atlas's texture is not touched.
void TextCache::Forget(Entry& entry) {
    if (entry.own) SDL_DestroyTexture(entry.own);
    entry.own = nullptr;
    if (entry.picture) SDL_FreeSurface(entry.picture);
    entry.picture = nullptr;
}

TextCache::Line TextCache::Get(std::string_view text, int pixelSize) {
    if (!mRenderer || text.empty()) return {};
    // Before the lookup, so that sizes out of range share one entry: 500 and 200 both become 200.
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    // KeyView with the transparent KeyLess finds the entry without copying the text into a string.
    if (auto it = mLines.find(KeyView{pixelSize, text}); it != mLines.end()) {
        it->second.lastUsed = mFrame;
        return it->second.line;
    }
    Entry entry;
    entry.lastUsed = mFrame;
    std::string key(text);
    if (SDL_Surface* surface = Render(key, pixelSize)) {
        entry.line.width = surface->w;
        entry.line.height = surface->h;
        entry.line.source = {0, 0, surface->w, surface->h};
        if (mAtlas.IsOpen()) {
            // The atlas takes its pictures as ARGB8888, as the font
            // library renders them.
            if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
                SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
                SDL_FreeSurface(surface);
                surface = converted;
            }
            // Handed over to the entry, which frees it in Forget. Null if the conversion failed;
            // the line then has no texture.
            entry.picture = surface;
            SDL_Rect at;
            if (surface && mAtlas.Place(surface->w, surface->h, at)) {
                mAtlas.Upload(at, *surface);
                entry.placed = true;
                entry.line.texture = mAtlas.Texture();
                entry.line.source = at;
            } else {
                // Until the frame's end, when the atlas is packed again.
                mAtlasFull = mAtlasFull || surface;
                GiveOwnTexture(entry);
                entry.line.texture = entry.own;
            }
        } else {
            entry.own = SDL_CreateTextureFromSurface(mRenderer, surface);
            // The texture has its own copy of the pixels, and without an atlas no picture is
            // needed for placing again.
            SDL_FreeSurface(surface);
            if (entry.own) SDL_SetTextureBlendMode(entry.own, SDL_BLENDMODE_BLEND);
            entry.line.texture = entry.own;
        }
    }
    // A line that failed to render is remembered too, so it is not retried
    // (and logged) every frame.
    const Line line = entry.line;
    // Entry has no destructor, so this plain copy passes the texture and picture to the map, and
    // Forget has to be called before an entry is erased.
    mLines.emplace(Key{pixelSize, std::move(key)}, entry);
    return line;
}

void TextCache::Repack() {
    // The most recently used first, so that what is on screen is placed
    // before what may go.
    std::vector<Entry*> order;
    order.reserve(mLines.size());
    for (auto& [key, entry] : mLines) {
        // Lines that failed to render have no picture and need no place.
        if (entry.picture) order.push_back(&entry);
    }
    std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->lastUsed > b->lastUsed; });
    // The first pass uses the atlas at its present size, the second the one Grow made, say 2048
    // instead of 1024.
    for (int attempt = 0; attempt < 2; ++attempt) {
        mAtlas.Clear();
        bool all = true;
        for (Entry* entry : order) {
            // On failure Place leaves the old rectangle in line.source; the loop below replaces
            // it.
            entry->placed = mAtlas.Place(entry->picture->w, entry->picture->h, entry->line.source);
            all = all && entry->placed;
        }
        // What is in use does not fit: once, a larger atlas if the renderer
        // allows one.
        if (all || attempt > 0 || !mAtlas.Grow()) break;
    }
    // Uploads wait until the placing is settled, because Grow replaces the texture and would lose
    // what was copied before. Each line with a picture gets its texture set anew here, as the old
    // atlas texture may be gone.
    for (Entry* entry : order) {
        // The atlas can be closed by now, if Grow could make neither the larger texture nor the
        // old size again.
        if (entry->placed && mAtlas.IsOpen()) {
            mAtlas.Upload(entry->line.source, *entry->picture);
            entry->line.texture = mAtlas.Texture();
            if (entry->own) SDL_DestroyTexture(entry->own);
            entry->own = nullptr;
        } else {
            entry->placed = false;
            GiveOwnTexture(*entry);
            entry->line.texture = entry->own;
            entry->line.source = {0, 0, entry->picture->w, entry->picture->h};
        }
    }
}

void TextCache::EndFrame() {
    ++mFrame;
    std::vector<decltype(mLines)::iterator> stale;
    for (auto it = mLines.begin(); it != mLines.end(); ++it) {
        // A line last used in frame 0 goes when mFrame reaches 121, that is after 120 frames
        // without use.
        if (mFrame - it->second.lastUsed > kKeepFrames) stale.push_back(it);
    }
    // Past the cap, the longest unused go first.
    if (mLines.size() - stale.size() > kMaxEntries) {
        std::vector<decltype(mLines)::iterator> all;
        for (auto it = mLines.begin(); it != mLines.end(); ++it) all.push_back(it);
        std::sort(all.begin(), all.end(),
                  [](auto a, auto b) { return a->second.lastUsed < b->second.lastUsed; });
        // Replaces the stale list instead of adding to it. With 600 lines, 20 of them stale, the
        // 88 oldest go; the stale ones are the oldest and so among them, and none is erased twice.
        all.resize(mLines.size() - kMaxEntries);
        stale = std::move(all);
    }
    for (auto it : stale) {
        Forget(it->second);
        // Erasing from a map leaves the other iterators valid, so the list can be worked through.
        mLines.erase(it);
    }
    // After the erasing, so that dropped lines take no room in the new packing.
    if (mAtlasFull && mAtlas.IsOpen()) Repack();
    mAtlasFull = false;
}

}  // namespace frontend
