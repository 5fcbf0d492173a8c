#pragma once

// One texture that holds many small pictures side by side (the rendered
// lines of text) and a white block for flat colour, so that a GPU renderer
// paints a frame's shapes and text from a single texture in one batch
// instead of switching textures at every label.
//
// Pictures are placed on shelves: rows of one height, filled from left to
// right, a new row opened below the last when none has room. Nothing is
// freed one by one; when the texture is full its owner empties it and
// places again what it still needs.

#include <SDL.h>

#include <vector>

namespace frontend {

class TextAtlas {
public:
    TextAtlas() = default;
    ~TextAtlas();
    TextAtlas(const TextAtlas&) = delete;
    TextAtlas& operator=(const TextAtlas&) = delete;

    // A `size` x `size` texture (smaller when the renderer allows less).
    // False when the renderer cannot make it.
    bool Open(SDL_Renderer* renderer, int size);
    void Close();
    bool IsOpen() const { return mTexture != nullptr; }

    SDL_Texture* Texture() const { return mTexture; }
    int Size() const { return mSize; }
    // Texture coordinates inside the white block.
    float WhiteU() const { return mWhite; }
    float WhiteV() const { return mWhite; }

    // Room for a w x h picture: where it goes, or false when there is none.
    bool Place(int w, int h, SDL_Rect& at);
    // Copies a picture (ARGB8888) to where Place put it.
    void Upload(const SDL_Rect& at, const SDL_Surface& picture);
    // Forgets every placement; the white block stays.
    void Clear();
    // A texture of twice the side in place of this one, empty; false (and
    // the old one, emptied) when the renderer allows none.
    bool Grow();

private:
    struct Shelf {
        int y = 0;
        int height = 0;
        int x = 0;  // where the next picture on it goes
    };

    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTexture = nullptr;
    int mSize = 0;
    float mWhite = 0.0f;
    int mTop = 0;  // below the last shelf
    std::vector<Shelf> mShelves;
};

}  // namespace frontend
