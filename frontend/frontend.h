#pragma once

// The client's picture: a window (or an offscreen canvas) that shows the
// loaded scenes through the engine's cameras, and, for a window, the
// events that drive the engine's input.
//
// Each frame paints the background, the world through the world camera
// (the last in drawing order that is not a UI camera) and the UI of every
// UI camera, in camera depth order.
//
// Offscreen mode draws on a memory surface with SDL's software renderer
// and needs no video driver at all, so screenshots come out the same on a
// machine without a display (CI) as anywhere else. A window may use any
// renderer SDL offers unless told to use the software one.
// Main thread only.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/color.h"
#include "engine/render/screen.h"
#include "frontend/canvas.h"
#include "frontend/draw_list.h"
#include "frontend/scene_scan.h"
#include "frontend/sdl_input.h"
#include "frontend/sprite_colors.h"
#include "frontend/ui_view.h"
#include "frontend/world_view.h"

namespace frontend {

enum class FrontendMode { Window, Offscreen };
enum class RendererChoice { Any, Software };

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// For the glyphs the main font lacks (kana and kanji): fonts-ipafont-gothic.
inline constexpr const char* kJapaneseFontPath = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

struct FrontendConfig {
    FrontendMode mode = FrontendMode::Window;
    RendererChoice renderer = RendererChoice::Any;
    int width = engine::Screen::kDefaultWidth;
    int height = engine::Screen::kDefaultHeight;
    std::string title = "tankbattle";
    std::string fontPath = kDefaultFontPath;
    // Tried in order, character by character, where fontPath has no glyph.
    std::vector<std::string> fallbackFontPaths = {kJapaneseFontPath};
    // The colours of the tank swatches in the UI; empty: a fixed palette.
    TankColourFn tankColour = nullptr;
};

// Behind everything: a sky over the world, a dark backdrop for UI-only
// screens such as the login.
inline constexpr engine::Color kSkyColor{0.55f, 0.72f, 0.86f, 1.0f};
inline constexpr engine::Color kBackdropColor{0.07f, 0.09f, 0.13f, 1.0f};

class Frontend {
public:
    Frontend();
    ~Frontend();
    Frontend(const Frontend&) = delete;
    Frontend& operator=(const Frontend&) = delete;

    // Opens the window or canvas and sets the engine's screen to its size.
    // False, with the reason in `error`, when SDL cannot.
    bool Open(const FrontendConfig& config, std::string& error);
    void Close();
    bool IsOpen() const { return mRenderer != nullptr; }
    FrontendMode Mode() const { return mConfig.mode; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // Null offscreen.
    SDL_Window* NativeWindow() const { return mWindow; }

    // Draws and shows a frame from the engine's Draw phase. Engine::Reset
    // drops the hook; installing again replaces the old one.
    void InstallDrawHook();
    void RemoveDrawHook();

    // Takes the window's pending events into the engine's input (a close
    // asks the application to quit; a resize sets the screen size). Call
    // before each Engine::Step.
    void PumpEvents();
    // Handles one event as PumpEvents would.
    void HandleEvent(const SDL_Event& event);

    // Paints the scenes as they are now, without showing the result.
    void Render();
    // Render, then show it (a window) or keep it (offscreen).
    void DrawFrame();

    // Paints the current state and saves it as a PNG. False, with the
    // reason in `error`, when the file cannot be written.
    bool SaveScreenshot(const std::string& path, std::string& error);
    // The painted canvas as RGBA bytes, rows from the top.
    bool ReadPixels(std::vector<std::uint8_t>& rgba, std::string& error);

    std::size_t CachedTextLines() const { return mCanvas.Text().Size(); }

private:
    void UpdateSize();

    FrontendConfig mConfig;
    bool mSdlStarted = false;
    bool mTtfStarted = false;
    SDL_Window* mWindow = nullptr;
    SDL_Surface* mSurface = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    Canvas mCanvas;
    // What a frame draws, kept to reuse their memory.
    SceneScan mScan;
    WorldView mWorld;
    UiView mUi;
    DrawList mList;
    SdlInput mInput;
    engine::HookId mDrawHook = 0;
    bool mHasDrawHook = false;
};

}  // namespace frontend
