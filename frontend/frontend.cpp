/*
 * Opens a renderer on a window or a memory surface and runs frames through it. PumpEvents feeds
 * SDL's events to mInput; a resize ends in UpdateSize, which gives the input, the canvas and the
 * engine's screen the same size. The Draw hook calls DrawFrame, where Render scans the scenes and
 * builds and paints a draw list camera by camera; SaveScreenshot uses the same Render and reads
 * the pixels back. A non-null mRenderer marks the frontend as open, and Close undoes whatever part
 * of Open was done.
 */
#include "frontend/frontend.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "frontend/ui_view.h"
#include "frontend/window_platform.h"

namespace frontend {

namespace {

constexpr const char* kTag = "frontend";

// Looks at the driver asked for, not the one running, and matches only the exact name. Open then
// draws with the software renderer.
bool DummyVideoDriver() {
    const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return driver && std::strcmp(driver, "dummy") == 0;
}

// Without a display SDL falls back to drivers that show nothing; a window
// nobody can see is only wanted when asked for by name.
bool InvisibleFallback() {
    const char* current = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    // The current driver is null until SDL's video has started, so this check belongs after
    // SDL_InitSubSystem.
    if (!current || (asked && *asked)) return false;
    return std::strcmp(current, "offscreen") == 0 || std::strcmp(current, "dummy") == 0;
}

// Why no window opened, in the player's terms: a display that is named but
// cannot be reached is told apart from none at all.
std::string NoDisplayReason(const char* sdlError) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty variable counts as unset, and DISPLAY is named when both are set: ":0" gives "the
    // display :0 (DISPLAY) cannot be reached".
    if ((x11 && *x11) || (wayland && *wayland)) {
        std::string named = x11 && *x11 ? std::string(x11) + " (DISPLAY)" : std::string(wayland) + " (WAYLAND_DISPLAY)";
        std::string reason = "cannot open a window: the display " + named + " cannot be reached";
        if (sdlError && *sdlError) reason += std::string(" (") + sdlError + ")";
        return reason;
    }
    return "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are unset)";
}

}  // namespace

Frontend::Frontend() = default;

Frontend::~Frontend() { Close(); }

bool Frontend::Open(const FrontendConfig& config, std::string& error) {
    // Opening again releases the earlier window or canvas first. That also removes the draw hook,
    // so it has to be installed after Open.
    Close();
    mConfig = config;
    mWidth = std::max(1, config.width);
    mHeight = std::max(1, config.height);

    if (TTF_Init() != 0) {
        error = std::string("cannot start the font library: ") + TTF_GetError();
        return false;
    }
    mTtfStarted = true;
    // Saving PNGs needs the PNG codec loaded; nothing else needs SDL_image.
    IMG_Init(IMG_INIT_PNG);

    if (config.mode == FrontendMode::Offscreen) {
        mSurface = SDL_CreateRGBSurfaceWithFormat(0, mWidth, mHeight, 32, SDL_PIXELFORMAT_RGBA32);
        if (mSurface) mRenderer = SDL_CreateSoftwareRenderer(mSurface);
        // Without a surface the renderer was not tried and is still null, so one test covers both
        // failures.
        if (!mRenderer) {
            error = std::string("cannot create the offscreen canvas: ") + SDL_GetError();
            Close();
            return false;
        }
    } else {
        // Touches are touches and the mouse is the mouse: no made-up
        // events of the one from the other.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        PreparePlatformWindow();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            // The reason is put together before Close, whose own SDL calls could replace SDL's
            // error text.
            error = NoDisplayReason(SDL_GetError());
            Close();
            return false;
        }
        // Set before the checks below, so that Close shuts the video down again when one of them
        // fails.
        mSdlStarted = true;
        if (InvisibleFallback()) {
            error = NoDisplayReason(nullptr);
            Close();
            return false;
        }
        mWindow = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, mWidth,
                                   mHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN | PlatformWindowFlags());
        if (!mWindow) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            Close();
            return false;
        }
        const bool software = config.renderer == RendererChoice::Software || DummyVideoDriver();
        mRenderer = SDL_CreateRenderer(mWindow, -1, software ? SDL_RENDERER_SOFTWARE : 0);
        // A second try in software when no other renderer could be made; pointless if software was
        // the first choice.
        if (!mRenderer && !software) mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_SOFTWARE);
        if (!mRenderer) {
            error = std::string("cannot draw in the window: ") + SDL_GetError();
            Close();
            return false;
        }
        SDL_StartTextInput();
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(mRenderer, &info) == 0) {
            engine::Log::Info(kTag, "window {}x{} on the {} video driver, {} renderer", mWidth, mHeight,
                              SDL_GetCurrentVideoDriver(), info.name);
        }
    }
    mCanvas.Open(mRenderer, config.fontPath, config.fallbackFontPaths);
    // Comes last because it asks the renderer for its real size, which may differ from the
    // configured one.
    UpdateSize();
    return true;
}

// The order matters: the canvas lets go of its text while the renderer and the font library still
// exist, and the renderer goes before the surface or window it draws on. Handles and flags are
// tested and then reset, so a partly finished Open and a repeated Close both work.
void Frontend::Close() {
    RemoveDrawHook();
    mCanvas.Close();
    if (mRenderer) SDL_DestroyRenderer(mRenderer);
    mRenderer = nullptr;
    if (mSurface) SDL_FreeSurface(mSurface);
    mSurface = nullptr;
    if (mWindow) {
        ClosePlatformWindow();
        SDL_StopTextInput();
        SDL_DestroyWindow(mWindow);
    }
    mWindow = nullptr;
    if (mSdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    mSdlStarted = false;
    if (mTtfStarted) TTF_Quit();
    mTtfStarted = false;
    mInput.Reset();
}

void Frontend::UpdateSize() {
    float pointScaleX = 1.0f, pointScaleY = 1.0f;
    if (mWindow) {
        int w = 0, h = 0;
        // A failed query or an empty size keeps the last good one, so the size stays at least 1 x
        // 1.
        if (SDL_GetRendererOutputSize(mRenderer, &w, &h) == 0 && w > 0 && h > 0) {
            mWidth = w;
            mHeight = h;
        }
        // A window of more pixels than points (a phone's screen) reports
        // the mouse in points.
        int pw = 0, ph = 0;
        SDL_GetWindowSize(mWindow, &pw, &ph);
        if (pw > 0 && ph > 0) {
            // Pixels per point: 2272 pixels over 1136 points gives 2. Offscreen the scale stays 1.
            pointScaleX = static_cast<float>(mWidth) / static_cast<float>(pw);
            pointScaleY = static_cast<float>(mHeight) / static_cast<float>(ph);
        }
    }
    mInput.SetCanvasSize(mWidth, mHeight);
    mInput.SetPointScale(pointScaleX, pointScaleY);
    mCanvas.SetSize(mWidth, mHeight);
    engine::Screen::SetSize(mWidth, mHeight);
}

void Frontend::InstallDrawHook() {
    RemoveDrawHook();
    // The hook holds `this`, so it must be gone before the object is; the destructor sees to that
    // through Close.
    mDrawHook = engine::Engine::AddHook(engine::FramePhase::Draw, [this] { DrawFrame(); });
    mHasDrawHook = true;
}

void Frontend::RemoveDrawHook() {
    if (mHasDrawHook) engine::Engine::RemoveHook(mDrawHook);
    mHasDrawHook = false;
}

void Frontend::PumpEvents() {
    // Offscreen the SDL queue is left alone, though HandleEvent still takes events passed to it
    // directly.
    if (!mWindow) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
}

void Frontend::HandleEvent(const SDL_Event& event) {
    if (mInput.Handle(event) == SdlInput::Outcome::Resized) UpdateSize();
}

void Frontend::Render() {
    if (!mRenderer) return;
    mScan.Scan();
    engine::Camera* world = mScan.WorldCamera();
    mCanvas.Clear(world ? kSkyColor : kBackdropColor);
    for (const SceneScan::CameraEntry& entry : mScan.Cameras()) {
        // The list is refilled for each camera in scan order, so later cameras paint over earlier
        // ones. A non-UI camera other than the world camera leaves it empty and adds nothing.
        mList.Clear();
        if (entry.ui) {
            if (!entry.ui->Enabled()) continue;
            mUi.Build(*entry.ui, mScan, mHeight, mConfig.tankColour, mList);
        } else if (entry.camera == world) {
            mWorld.Build(*world, mScan, mWidth, mHeight, mList);
        }
        mCanvas.Paint(mList);
    }
    mCanvas.EndFrame();
}

void Frontend::DrawFrame() {
    if (!mRenderer) return;
    Render();
    if (mWindow) {
        SDL_RenderPresent(mRenderer);
        AfterPlatformFrame(mWidth, mHeight, mScan.Inputs());
    }
}

bool Frontend::ReadPixels(std::vector<std::uint8_t>& rgba, std::string& error) {
    if (!mRenderer) {
        error = "nothing is open to read";
        return false;
    }
    // Four bytes a pixel, widened before multiplying: 1136 x 640 takes 2908160 bytes in rows of
    // 4544.
    rgba.assign(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight) * 4, 0);
    if (SDL_RenderReadPixels(mRenderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), mWidth * 4) != 0) {
        error = std::string("cannot read the picture: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool Frontend::SaveScreenshot(const std::string& path, std::string& error) {
    if (!mRenderer) {
        error = "no window or canvas to take a screenshot of";
        return false;
    }
    Render();
    std::vector<std::uint8_t> rgba;
    // Read before presenting, since SDL does not promise the back buffer's contents afterwards.
    // The window is then shown the frame even if the read failed.
    const bool read = ReadPixels(rgba, error);
    if (mWindow) SDL_RenderPresent(mRenderer);
    if (!read) return false;
    // The surface borrows the bytes of `rgba` instead of copying them, so the vector must stay
    // unchanged until the PNG is written.
    SDL_Surface* shot =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), mWidth, mHeight, 32, mWidth * 4, SDL_PIXELFORMAT_RGBA32);
    if (!shot) {
        error = std::string("cannot hold the picture: ") + SDL_GetError();
        return false;
    }
    const int saved = IMG_SavePNG(shot, path.c_str());
    SDL_FreeSurface(shot);
    if (saved != 0) {
        error = "cannot write the screenshot " + path + ": " + IMG_GetError();
        return false;
    }
    engine::Log::Info(kTag, "screenshot {}", path);
    return true;
}

}  // namespace frontend
