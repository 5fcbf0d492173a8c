/*
 * Draws small scenes into an offscreen canvas and checks single pixels of the result. Each drawing
 * test builds cameras, boxes and UI objects with the fixture's helpers, steps the engine so that
 * the UI is laid out, renders, and reads the canvas back as RGBA bytes. Expected colours come from
 * the same tables and conversion the frontend offers, so a changed palette mostly needs no change
 * here. Polygon clipping and the choice of sprite colours are tested directly, without a canvas.
 */
#include "frontend/frontend.h"

#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "frontend/canvas.h"
#include "frontend/sprite_colors.h"
#include "tests/support/temp_dir.h"

namespace frontendtest {

using namespace frontend;

namespace {

using engine::Color;
using engine::GameObject;
using engine::Ref;

// The centre is pixel (100, 50), so a UI point (x, y) lands on canvas pixel (100 + x, 50 - y). The
// coordinates in the tests are worked out from that.
constexpr int kW = 200;
constexpr int kH = 100;

// Plain ints, so that differences between channels can be negative and print as numbers.
struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// Goes through the frontend's own conversion, so that rounding to bytes cannot differ between the
// expected and the drawn colour.
Rgba Expected(const Color& c) {
    const SDL_Color s = ToSdl(c);
    return {s.r, s.g, s.b, s.a};
}

// `top` over `bottom` with the straight alpha of `top`.
Rgba Blend(const Color& top, const Color& bottom) {
    // The result is opaque, as the bottom colour is taken to be. With alpha 0.5, a channel of 1
    // over one of 0 gives 0.5.
    const float a = top.a;
    return Expected({top.r * a + bottom.r * (1 - a), top.g * a + bottom.g * (1 - a), top.b * a + bottom.b * (1 - a), 1});
}

// Compares colour only and leaves alpha out. Three steps of 255 allow for rounding in blending.
void ExpectPixel(const Rgba& got, const Rgba& want, const char* where) {
    constexpr int kTolerance = 3;
    EXPECT_NEAR(got.r, want.r, kTolerance) << where;
    EXPECT_NEAR(got.g, want.g, kTolerance) << where;
    EXPECT_NEAR(got.b, want.b, kTolerance) << where;
}

// Opens a canvas of kW by kH for each test and offers builders for the world and the UI. The
// engine's objects are global state, so they are cleared on both sides of a test.
class FrontendDrawTest : public ::testing::Test {
protected:
    // The resets come before Open, because Open sets the screen to the canvas size and a later
    // Screen reset would undo that.
    void SetUp() override {
        engine::Engine::Reset();
        engine::Input::Reset();
        engine::UICamera::ResetState();
        engine::Screen::Reset();
        std::string error;
        ASSERT_TRUE(mFrontend.Open({.mode = FrontendMode::Offscreen, .width = kW, .height = kH}, error)) << error;
        EXPECT_EQ(engine::Screen::Width(), kW);
        EXPECT_EQ(engine::Screen::Height(), kH);
    }
    void TearDown() override {
        mFrontend.Close();
        engine::Engine::Reset();
        engine::Screen::Reset();
    }

    // A perspective camera at `at` looking along +Z.
    static Ref<engine::Camera> WorldCamera(glm::vec3 at = {0, 0, 0}) {
        Ref<GameObject> go = GameObject::Create("WorldCamera");
        go->GetTransform().SetPosition(at);
        Ref<engine::Camera> camera = go->AddComponent<engine::Camera>();
        camera->SetFieldOfView(60);
        return camera;
    }

    // The box is centred on `at` and `size` is its full extent: at z = 5 with depth 1 its near
    // face is at z = 4.5.
    static Ref<engine::Renderer> Box(glm::vec3 at, glm::vec3 size, Color color) {
        Ref<GameObject> go = GameObject::Create("Box");
        go->GetTransform().SetPosition(at);
        Ref<engine::Renderer> r = go->AddComponent<engine::Renderer>();
        r->SetLocalBox({0, 0, 0}, size);
        r->SetColor(color);
        return r;
    }

    // One UI unit per pixel, the origin at the centre of the canvas.
    static Ref<GameObject> UiRoot() {
        Ref<GameObject> root = GameObject::Create("UIRoot");
        root->GetTransform().SetPosition({1000, 0, 0});  // well away from the world camera's view
        root->AddComponent<engine::UIRoot>();
        Ref<GameObject> cam = GameObject::Create("Camera", Ref<engine::Transform>(&root->GetTransform()));
        Ref<engine::Camera> camera = cam->AddComponent<engine::Camera>();
        // The UI lies in the camera's own plane, at distance 0, so the near plane has to be behind
        // the camera for anything to show.
        camera->SetNearClipPlane(-10);
        camera->SetFarClipPlane(10);
        camera->SetDepth(10);
        cam->AddComponent<engine::UICamera>();
        return root;
    }

    // The position is relative to the root, so the root's shift of 1000 does not enter into it.
    static Ref<GameObject> UiChild(const Ref<GameObject>& root, const char* name, glm::vec2 at) {
        Ref<GameObject> go = GameObject::Create(name, Ref<engine::Transform>(&root->GetTransform()));
        go->GetTransform().SetLocalPosition({at.x, at.y, 0});
        return go;
    }

    // Steps once and then renders, so changes made to objects just before the call are in the
    // picture. A failed read is reported without ending the test, as an ASSERT cannot be used in a
    // function that returns a value.
    std::vector<std::uint8_t> Draw() {
        engine::Engine::Step(1.0 / 60.0);  // UI roots size their cameras
        mFrontend.Render();
        std::vector<std::uint8_t> rgba;
        std::string error;
        EXPECT_TRUE(mFrontend.ReadPixels(rgba, error)) << error;
        return rgba;
    }

    // Canvas pixel (origin top left).
    static Rgba At(const std::vector<std::uint8_t>& rgba, int x, int y) {
        // Rows of four bytes a pixel: (160, 25) starts at (25 * 200 + 160) * 4 = 20640. This holds
        // only for a canvas kW wide.
        const size_t i = (static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    Frontend mFrontend;
};

TEST_F(FrontendDrawTest, ScreenshotShowsTheWorldBoxTheSpriteAndTheLabelOverTheSky) {
    WorldCamera();
    Box({0, 0, 5}, {1, 1, 1}, Color::Red());
    Ref<GameObject> root = UiRoot();
    Ref<engine::UISprite> sprite = UiChild(root, "Button", {60, 25})->AddComponent<engine::UISprite>();
    sprite->SetSpriteName("button");
    sprite->SetDimensions(40, 20);
    Ref<engine::UISprite> faded = UiChild(root, "Faded", {-70, -30})->AddComponent<engine::UISprite>();
    faded->SetSpriteName("bullet");
    faded->SetDimensions(30, 20);
    faded->SetAlpha(0.5f);
    Ref<engine::UILabel> label = UiChild(root, "Label", {-60, 30})->AddComponent<engine::UILabel>();
    label->SetText("HI");
    label->SetFontSize(20);
    label->SetDimensions(60, 24);
    label->SetColor(Color::Yellow());

    const std::vector<std::uint8_t> rgba = Draw();

    // The box's face toward the camera: red, shaded, nothing else in it.
    const Rgba box = At(rgba, kW / 2, kH / 2);
    // Shading darkens the red by an amount not fixed here, so the test sets bounds instead of an
    // exact colour.
    EXPECT_GT(box.r, 120);
    EXPECT_LT(box.g, 10);
    EXPECT_LT(box.b, 10);
    // The sprite at UI (60, 25): canvas (160, 25); the engine's y is up.
    ExpectPixel(At(rgba, 160, 25), Expected(LookOfSprite("button").fill), "sprite");
    // UI (-70, -30) is canvas (30, 80). The literal is the fill of "bullet" with the sprite's
    // alpha of 0.5, mixed with the sky behind it.
    ExpectPixel(At(rgba, 30, 80), Blend({0.96f, 0.74f, 0.22f, 0.5f}, kSkyColor), "half-faded sprite");
    ExpectPixel(At(rgba, 5, 95), Expected(kSkyColor), "sky, bottom left");
    ExpectPixel(At(rgba, 100, 5), Expected(kSkyColor), "sky, top middle");
    // The label is yellow text around canvas (40, 20), on the sky.
    int yellow = 0;
    // The window lies inside the label's box, which spans x 10 to 70 and y 8 to 32, and it keeps
    // clear of the other sprites.
    for (int y = 10; y < 30; ++y) {
        for (int x = 25; x < 55; ++x) {
            const Rgba p = At(rgba, x, y);
            if (p.r > 200 && p.g > 200 && p.b < 80) ++yellow;
        }
    }
    // A count and not a position, since where the strokes fall depends on the font.
    EXPECT_GT(yellow, 15);

    // The saved file holds the same picture.
    const testsupport::TempDir temp("tb-frontend-shot");
    const std::string path = (temp.Path() / "shot.png").string();
    std::string error;
    ASSERT_TRUE(mFrontend.SaveScreenshot(path, error)) << error;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // The loader picks a pixel format to suit the file; converting fixes the byte order as r, g,
    // b, a for the reads below.
    SDL_Surface* rgbaShot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgbaShot, nullptr);
    EXPECT_EQ(rgbaShot->w, kW);
    EXPECT_EQ(rgbaShot->h, kH);
    // Rows are found by pitch, as a surface may pad them. This is the sprite pixel checked above,
    // (160, 25).
    const auto* px = static_cast<const std::uint8_t*>(rgbaShot->pixels) + 25 * rgbaShot->pitch + 160 * 4;
    ExpectPixel({px[0], px[1], px[2], px[3]}, Expected(LookOfSprite("button").fill), "sprite in the file");
    SDL_FreeSurface(rgbaShot);
}

// The player's own tank behind a wall: the wall hides its faces, and its
// outline is drawn over the wall; with nothing in front, no outline.
TEST_F(FrontendDrawTest, ARendererThatShowsThroughOccludersIsOutlinedOverWhatHidesIt) {
    WorldCamera();
    Ref<engine::Renderer> tank = Box({0, 0, 8}, {2, 2, 2}, Color::Red());
    tank->SetShowThroughOccluders(true);
    // The wall is taller than the tank but narrower, so it covers the middle of the tank's top
    // edge and leaves its sides in view.
    Ref<engine::Renderer> wall = Box({0, 0, 5}, {0.8f, 4, 0.5f}, Color{0.1f, 0.2f, 0.9f, 1.0f});
    const engine::Ref<engine::Camera> camera = engine::Camera::AllCameras().front();
    // Projects a world point to a canvas pixel. Screen y counts up from the bottom and canvas rows
    // count down from the top, hence kH - s.y.
    auto canvas = [&](glm::vec3 p) {
        const glm::vec3 s = camera->WorldToScreenPoint(p);
        return glm::ivec2(static_cast<int>(std::lround(s.x)), static_cast<int>(std::lround(kH - s.y)));
    };
    std::vector<std::uint8_t> rgba = Draw();
    // The tank's top edge at its front face, where the wall covers it: the
    // outline shows there, white over the blue.
    const glm::ivec2 covered = canvas({0, 1, 7});
    int white = 0;
    // One row to either side allows for rounding of the projected edge.
    for (int dy = -1; dy <= 1; ++dy) {
        const Rgba p = At(rgba, covered.x, covered.y + dy);
        if (p.r > 200 && p.g > 200 && p.b > 200) ++white;
    }
    EXPECT_GT(white, 0) << "no outline over the wall";

    // The same pixels are read again with only the wall gone, so any white left would come from an
    // outline drawn without need.
    wall->SetEnabled(false);
    rgba = Draw();
    for (int dy = -1; dy <= 1; ++dy) {
        const Rgba p = At(rgba, covered.x, covered.y + dy);
        EXPECT_FALSE(p.r > 200 && p.g > 200 && p.b > 200) << "outlined with nothing in front";
    }
}

// The message must name the path, so that a user can see which file could not be written.
TEST_F(FrontendDrawTest, UnwritableScreenshotPathIsAnError) {
    std::string error;
    EXPECT_FALSE(mFrontend.SaveScreenshot("/nonexistent-dir/shot.png", error));
    EXPECT_NE(error.find("/nonexistent-dir/shot.png"), std::string::npos) << error;
}

TEST_F(FrontendDrawTest, NearShapesCoverFarOnesAndTheGroundIsClippedAtTheCamera) {
    // One unit above the ground, whose top is at y = 0, and level with the boxes, so these lie
    // around the middle row.
    WorldCamera({0, 1, 0});
    // A ground slab reaching behind the camera: only what is in front shows.
    Box({0, -0.05f, 0}, {200, 0.1f, 200}, Color::Green());
    Box({0, 1, 20}, {8, 8, 1}, Color::Yellow());  // far
    Box({0, 1, 6}, {0.6f, 0.6f, 0.6f}, Color::Red());  // near, in front of the far one
    Box({0, 1, -5}, {50, 50, 1}, Color::White());  // behind the camera: not drawn
    const std::vector<std::uint8_t> rgba = Draw();

    const Rgba centre = At(rgba, kW / 2, kH / 2);
    EXPECT_GT(centre.r, 120);
    EXPECT_LT(centre.g, 10) << "the near box is on top";
    // Ten pixels aside is past the near box but still on the far one: their half widths over
    // distance are 0.3 / 5.7, about 0.05, against 4 / 19.5, about 0.21.
    const Rgba far = At(rgba, kW / 2 + 10, kH / 2);
    EXPECT_GT(far.r, 120);
    EXPECT_GT(far.g, 120);
    EXPECT_LT(far.b, 10) << "the far box beside the near one";
    const Rgba ground = At(rgba, kW / 2, kH - 2);
    EXPECT_LT(ground.r, 10);
    EXPECT_GT(ground.g, 120) << "the ground under the camera's view";
    ExpectPixel(At(rgba, 3, 3), Expected(kSkyColor), "sky above the horizon");
}

TEST_F(FrontendDrawTest, AGroundReachingBehindACameraLookingDownFillsTheView) {
    // Cut at the near plane, the ground's corners land tens of thousands of
    // pixels off a full-size canvas; the picture must still be all ground
    // below the horizon.
    constexpr int kBigW = 1136, kBigH = 640;
    std::string error;
    // Opens the frontend again at full size in place of the small canvas from SetUp.
    ASSERT_TRUE(mFrontend.Open({.mode = FrontendMode::Offscreen, .width = kBigW, .height = kBigH}, error)) << error;
    Ref<engine::Camera> camera = WorldCamera({0, 9, -14});
    // Looking 32 degrees down from a height of 9, the middle of the view meets the ground 9 /
    // tan(32), about 14.4, ahead, near z = 0.4. The slab runs from z = -40 to 40, so part of it is
    // behind the camera.
    camera->GetTransform().SetEulerAngles({32, 0, 0});
    // A slab, and a plane with no thickness at all.
    for (float thickness : {0.2f, 0.0f}) {
        SCOPED_TRACE(thickness);
        // Lowering the centre by half the thickness keeps the top at y = 0 in both passes.
        Ref<engine::Renderer> ground = Box({0, -thickness / 2, 0}, {80, thickness, 80}, Color::Green());
        engine::Engine::Step(1.0 / 60.0);
        mFrontend.Render();
        std::vector<std::uint8_t> rgba;
        ASSERT_TRUE(mFrontend.ReadPixels(rgba, error)) << error;
        // The bottom corners and the two sides at mid height are where a wrongly cut polygon would
        // leave gaps first.
        for (const auto& [x, y] : {std::pair{0, kBigH - 1}, std::pair{kBigW - 1, kBigH - 1},
                                   std::pair{kBigW / 2, kBigH - 1}, std::pair{2, kBigH / 2},
                                   std::pair{kBigW - 3, kBigH / 2}}) {
            // At() assumes rows of kW pixels, so the index is worked out here for the wider
            // canvas.
            const size_t i = (static_cast<size_t>(y) * kBigW + static_cast<size_t>(x)) * 4;
            EXPECT_LT(rgba[i], 10) << x << "," << y;
            EXPECT_GT(rgba[i + 1], 120) << x << "," << y;
        }
        // The first ground has to be gone before the second is drawn; otherwise it would fill the
        // view and hide a failure of the flat one.
        engine::Object::Destroy(&ground->GetGameObject());
        engine::Engine::Step(1.0 / 60.0);
    }
}

// `out` receives the polygon and `scratch` is working space. Both are passed on from call to call
// with their old contents, so each result must replace the one before.
TEST(ClipToRectTest, KeepsTheInsideOfConvexPolygons) {
    using Points = std::vector<glm::vec2>;
    Points out, scratch;
    // Corners a million units out stand for what projection near the camera can yield. The result
    // must still be a polygon, with each point within the rectangle, borders included.
    ClipToRect(Points{{-1e6f, 50}, {50, -1e6f}, {1e6f, 1e6f}}, {0, 0}, {100, 100}, out, scratch);
    ASSERT_GE(out.size(), 3u);
    for (const glm::vec2& p : out) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 100);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 100);
    }
    ClipToRect(Points{{10, 10}, {20, 10}, {15, 20}}, {0, 0}, {100, 100}, out, scratch);
    // The comparison is exact, so the order of the points and the one they start from are kept
    // too.
    EXPECT_EQ(out, (Points{{10, 10}, {20, 10}, {15, 20}})) << "wholly inside: unchanged";
    ClipToRect(Points{{200, 200}, {300, 200}, {250, 300}}, {0, 0}, {100, 100}, out, scratch);
    EXPECT_TRUE(out.empty()) << "wholly outside";
}

// The ball has a collider and no renderer, and is drawn translucent: blue drops by more than 10
// from the sky's value yet stays above 120.
TEST_F(FrontendDrawTest, BareCollidersShowThroughAndUiOnlyScreensHaveTheBackdrop) {
    WorldCamera();
    Ref<GameObject> ball = GameObject::Create("Ball");
    ball->GetTransform().SetPosition({0, 0, 5});
    ball->AddComponent<engine::SphereCollider>()->SetRadius(1.0f);
    std::vector<std::uint8_t> rgba = Draw();
    const Rgba inside = At(rgba, kW / 2, kH / 2);
    const Rgba sky = Expected(kSkyColor);
    EXPECT_LT(inside.b, sky.b - 10) << "the ball is drawn";
    EXPECT_GT(inside.b, 120) << "see-through: the sky still shows";

    // Removes the world camera and the ball but leaves the frontend open; with only a UI camera
    // the background changes from sky to backdrop.
    engine::Engine::Reset();
    UiRoot();
    rgba = Draw();
    ExpectPixel(At(rgba, kW / 2, kH / 2), Expected(kBackdropColor), "no world camera: the backdrop");
}

// A cached line belongs to its text, so the same label drawn twice gives one entry and a new text
// a second one.
TEST_F(FrontendDrawTest, TextLinesAreCachedAcrossFramesAndDroppedWhenUnused) {
    Ref<GameObject> root = UiRoot();
    Ref<engine::UILabel> label = UiChild(root, "Label", {0, 0})->AddComponent<engine::UILabel>();
    label->SetText("ping 10");
    Draw();
    Draw();
    EXPECT_EQ(mFrontend.CachedTextLines(), 1u);
    label->SetText("ping 11");
    Draw();
    EXPECT_EQ(mFrontend.CachedTextLines(), 2u);
    // Renders kKeepFrames + 1 times, one more than an unused line is kept for. "ping 10" is
    // dropped, while "ping 11" is drawn in each of these frames and stays.
    for (std::int64_t i = 0; i <= TextCache::kKeepFrames; ++i) mFrontend.Render();
    EXPECT_EQ(mFrontend.CachedTextLines(), 1u);
}

TEST_F(FrontendDrawTest, CharactersTheMainFontLacksAreDrawnWithTheFallback) {
    if (!std::filesystem::exists(kJapaneseFontPath)) GTEST_SKIP() << kJapaneseFontPath << " is not installed";
    // Fallback fonts are given when the frontend opens, so each variant closes it, clears the
    // engine and builds the same label again. The pictures then differ only through the fonts.
    const auto drawWith = [this](std::vector<std::string> fallbacks) {
        mFrontend.Close();
        engine::Engine::Reset();
        std::string error;
        EXPECT_TRUE(mFrontend.Open({.mode = FrontendMode::Offscreen,
                                    .width = kW,
                                    .height = kH,
                                    .fallbackFontPaths = std::move(fallbacks)},
                                   error))
            << error;
        Ref<GameObject> root = UiRoot();
        Ref<engine::UILabel> label = UiChild(root, "Label", {0, 0})->AddComponent<engine::UILabel>();
        label->SetText("OK 参加");
        return Draw();
    };
    const std::vector<std::uint8_t> withFallback = drawWith({kJapaneseFontPath});
    const std::vector<std::uint8_t> mainOnly = drawWith({});
    EXPECT_NE(withFallback, mainOnly) << "the kanji come from the fallback, not as the main font's boxes";

    // Capturing starts here so that the count covers just the opening with the missing font, which
    // has to succeed and log once.
    engine::Log::Capture log;
    const std::vector<std::uint8_t> missingFallback = drawWith({"/nonexistent/font.ttf"});
    EXPECT_EQ(missingFallback, mainOnly) << "a missing fallback leaves the main font's drawing";
    EXPECT_EQ(log.Count("cannot open the font /nonexistent/font.ttf"), 1u);
}

// A 60 by 60 sprite gives a circle of radius 30. The point (27, 27) is inside the square but about
// 38 from the centre, so the backdrop shows there; (27, 0) is inside the circle.
TEST_F(FrontendDrawTest, StickSpritesAreRound) {
    Ref<GameObject> root = UiRoot();
    Ref<engine::UISprite> knob = UiChild(root, "Knob", {0, 0})->AddComponent<engine::UISprite>();
    knob->SetSpriteName("joystick_stick");
    knob->SetDimensions(60, 60);
    const std::vector<std::uint8_t> rgba = Draw();
    ExpectPixel(At(rgba, kW / 2, kH / 2), Blend(LookOfSprite("joystick_stick").fill, kBackdropColor), "centre");
    ExpectPixel(At(rgba, kW / 2 + 27, kH / 2 + 27), Expected(kBackdropColor), "the rectangle's corner");
    ExpectPixel(At(rgba, kW / 2 + 27, kH / 2), Blend(LookOfSprite("joystick_stick").fill, kBackdropColor),
                "inside the rim, beside the centre");
}

// For tank swatches the digits after "C_0" are the id: "C_02" is 2 and "C_012" is 12. A name with
// something other than digits there is treated like any unknown name.
TEST(SpriteLookTest, KnownNamesHaveTheirColoursAndOthersAStableOne) {
    EXPECT_EQ(LookOfSprite("C_02").fill, DefaultTankSwatch(2));
    EXPECT_EQ(LookOfSprite("C_012").fill, DefaultTankSwatch(12));
    // Knows only id 5, so green can come only from this function and not from the default
    // swatches.
    const TankColourFn game = [](int id) { return id == 5 ? Color::Green() : Color::Black(); };
    EXPECT_EQ(LookOfSprite("C_05", game).fill, Color::Green()) << "the game's colours win";
    EXPECT_NE(LookOfSprite("wifi_1").fill, LookOfSprite("wifi_3").fill);
    // The level at the end sets the colour, whichever kind of network the name begins with.
    EXPECT_EQ(LookOfSprite("4g_3").fill, LookOfSprite("wifi_3").fill);
    // An unknown name gets a colour derived from the name itself, so it is the same on each call
    // and these two names differ.
    EXPECT_EQ(LookOfSprite("some_icon").fill, LookOfSprite("some_icon").fill);
    EXPECT_NE(LookOfSprite("some_icon").fill, LookOfSprite("other_icon").fill);
    EXPECT_NE(LookOfSprite("C_0x").fill, DefaultTankSwatch(0));  // not a swatch name
}

}  // namespace
}  // namespace frontendtest
