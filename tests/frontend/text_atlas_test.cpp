// The text atlas as a GPU renderer uses it, here on SDL's software
// renderer (which makes the same textures): lines share its one texture
// without overlapping, a line it has no room for gets a texture of its own
// for the frame, and at the frame's end the atlas grows and takes every
// line still in use.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/text_cache.h"

namespace frontendtest {
namespace {

bool Overlap(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

class TextAtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        mSurface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_TRUE(mSurface);
        mRenderer = SDL_CreateSoftwareRenderer(mSurface);
        ASSERT_TRUE(mRenderer);
        mText.Open(mRenderer, frontend::kDefaultFontPath, {}, true);
        ASSERT_TRUE(mText.Atlas());
    }
    void TearDown() override {
        mText.Close();
        if (mRenderer) SDL_DestroyRenderer(mRenderer);
        if (mSurface) SDL_FreeSurface(mSurface);
        TTF_Quit();
    }

    SDL_Surface* mSurface = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    frontend::TextCache mText;
};

TEST_F(TextAtlasTest, LinesShareTheAtlasAndAFullOneGrowsToTakeThemAll) {
    // Lines of 150 pixels fill a 1024 texel atlas after a few shelves.
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i) texts.push_back("line " + std::to_string(i));
    const int side = mText.Atlas()->Size();
    int own = 0;
    for (const std::string& t : texts) {
        const frontend::TextCache::Line line = mText.Get(t, 150);
        ASSERT_TRUE(line.texture) << t;
        EXPECT_EQ(line.source.w, line.width);
        EXPECT_EQ(line.source.h, line.height);
        if (line.texture != mText.Atlas()->Texture()) ++own;
    }
    EXPECT_GT(own, 0) << "the lines should not all fit " << side << " texels";

    mText.EndFrame();
    ASSERT_TRUE(mText.Atlas());
    EXPECT_GT(mText.Atlas()->Size(), side);
    // The texel flat colour is sampled from belongs to no line.
    const frontend::TextAtlas& atlas = *mText.Atlas();
    std::vector<SDL_Rect> placed{{static_cast<int>(atlas.WhiteU() * static_cast<float>(atlas.Size())),
                                  static_cast<int>(atlas.WhiteV() * static_cast<float>(atlas.Size())), 1, 1}};
    for (const std::string& t : texts) {
        const frontend::TextCache::Line line = mText.Get(t, 150);
        EXPECT_EQ(line.texture, mText.Atlas()->Texture()) << t << " is still on a texture of its own";
        EXPECT_GE(line.source.x, 0);
        EXPECT_GE(line.source.y, 0);
        EXPECT_LE(line.source.x + line.source.w, mText.Atlas()->Size());
        EXPECT_LE(line.source.y + line.source.h, mText.Atlas()->Size());
        for (const SDL_Rect& other : placed) EXPECT_FALSE(Overlap(line.source, other)) << t;
        placed.push_back(line.source);
    }
    // The same text at another size is another line.
    EXPECT_NE(mText.Get(texts[0], 20).height, mText.Get(texts[0], 150).height);
}

}  // namespace
}  // namespace frontendtest
