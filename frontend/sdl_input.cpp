/*
 * Handle takes one SDL event at a time, converts its position or key to the engine's terms and
 * injects it into engine::Input; only quitting and resizing are reported back to the caller.
 * Positions depend on the canvas size and point scale set beforehand. The finger map is the state
 * carried from event to event: a touch gets its id on the way down, keeps it while moving and
 * gives it up when lifted.
 */
#include "frontend/sdl_input.h"

#include <glm/vec2.hpp>

#include <algorithm>
#include <set>

#include "engine/core/application.h"
#include "engine/input/input.h"

namespace frontend {

namespace {

// Other buttons, such as the side ones, give nothing, and Handle then drops the event without
// moving the pointer.
std::optional<engine::MouseButton> ButtonFromSdl(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return engine::MouseButton::Left;
        case SDL_BUTTON_RIGHT: return engine::MouseButton::Right;
        case SDL_BUTTON_MIDDLE: return engine::MouseButton::Middle;
        default: return std::nullopt;
    }
}

}  // namespace

// Strips the spaces from SDL's name and lets the engine parse the rest, so a key works when both
// sides spell it alike; the exceptions are handled by hand.
std::optional<engine::KeyCode> KeyFromSdl(SDL_Keycode key) {
    if (key == SDLK_KP_ENTER) return engine::KeyCode::Return;
    const char* sdlName = SDL_GetKeyName(key);
    // An empty name is SDL's answer for a key it cannot name; null comes from the forwarder when
    // SDL is not loaded.
    if (!sdlName || !*sdlName) return std::nullopt;
    std::string name;
    for (const char* p = sdlName; *p; ++p) {
        if (*p != ' ') name += *p;
    }
    // SDL says "Ctrl" where the engine says "Control".
    if (const size_t at = name.find("Ctrl"); at != std::string::npos && name.size() > 4) {
        // "Left Ctrl" has become "LeftCtrl" by now and turns into "LeftControl". The length test
        // leaves a bare "Ctrl" alone.
        name.replace(at, 4, "Control");
    }
    engine::KeyCode code = engine::KeyCode::None;
    if (!engine::ParseKeyCode(name, code)) return std::nullopt;
    return code;
}

// At least 1 each way, so that width - 1 and height - 1 in Handle never go negative.
void SdlInput::SetCanvasSize(int width, int height) {
    mWidth = std::max(1, width);
    mHeight = std::max(1, height);
}

// Zero, negative and NaN scales all fail the comparison and fall back to 1.
void SdlInput::SetPointScale(float x, float y) {
    mPointScaleX = x > 0.0f ? x : 1.0f;
    mPointScaleY = y > 0.0f ? y : 1.0f;
}

// Only a finger going down may allocate; for an unknown finger otherwise the result is -1. With
// ids 0, 1 and 2 in use and 1 lifted, the next finger gets 1.
int SdlInput::FingerId(SDL_TouchID touch, SDL_FingerID finger, bool allocate) {
    const auto key = std::make_pair(touch, finger);
    if (auto it = mFingers.find(key); it != mFingers.end()) return it->second;
    if (!allocate) return -1;
    std::set<int> used;
    for (const auto& [k, id] : mFingers) used.insert(id);
    int id = 0;
    while (used.count(id) > 0) ++id;
    mFingers.emplace(key, id);
    return id;
}

SdlInput::Outcome SdlInput::Handle(const SDL_Event& event) {
    const auto w = static_cast<float>(mWidth);
    const auto h = static_cast<float>(mHeight);
    // Scales points to pixels before flipping: on a canvas 720 high at scale 2, y = 10 becomes 720
    // - 1 - 20 = 699. Nothing is clamped, so a position outside the canvas stays outside.
    auto mousePoint = [&](Sint32 x, Sint32 y) {
        return glm::vec2(static_cast<float>(x) * mPointScaleX, h - 1.0f - static_cast<float>(y) * mPointScaleY);
    };

    switch (event.type) {
        case SDL_QUIT:
            engine::Application::Quit();
            return Outcome::Quit;

        case SDL_WINDOWEVENT:
            // SDL sends this for size changes made by the program as well as by the user.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) return Outcome::Resized;
            return Outcome::None;

        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) return Outcome::None;
            engine::Input::InjectMouseMove(mousePoint(event.motion.x, event.motion.y));
            return Outcome::None;

        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID) return Outcome::None;
            const std::optional<engine::MouseButton> button = ButtonFromSdl(event.button.button);
            if (!button) return Outcome::None;
            // The position first, so the press lands where the button went down.
            engine::Input::InjectMouseMove(mousePoint(event.button.x, event.button.y));
            engine::Input::InjectMouseButton(*button, event.type == SDL_MOUSEBUTTONDOWN);
            return Outcome::None;
        }

        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return Outcome::None;
            // Normalised 0..1 over the window, top left origin.
            const glm::vec2 at(std::clamp(event.tfinger.x, 0.0f, 1.0f) * (w - 1.0f),
                               (1.0f - std::clamp(event.tfinger.y, 0.0f, 1.0f)) * (h - 1.0f));
            // Only a press allocates an id. The position above is already flipped: y = 0.25 on a
            // canvas 101 high gives 0.75 * 100 = 75.
            const bool down = event.type == SDL_FINGERDOWN;
            const int id = FingerId(event.tfinger.touchId, event.tfinger.fingerId, down);
            if (id < 0) return Outcome::None;  // a finger that went down before we looked
            if (down) {
                engine::Input::InjectTouch(engine::TouchAction::Down, at, id);
            } else if (event.type == SDL_FINGERMOTION) {
                engine::Input::InjectTouch(engine::TouchAction::Move, at, id);
            } else {
                engine::Input::InjectTouch(engine::TouchAction::Up, at, id);
                // Erased only after the Up is injected, which needs the id; from here on the id is
                // free for a new finger.
                mFingers.erase({event.tfinger.touchId, event.tfinger.fingerId});
            }
            return Outcome::None;
        }

        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A held key repeats; the engine wants one change per press.
            if (event.key.repeat != 0) return Outcome::None;
            if (const std::optional<engine::KeyCode> key = KeyFromSdl(event.key.keysym.sym)) {
                engine::Input::InjectKey(*key, event.type == SDL_KEYDOWN);
            }
            return Outcome::None;
        }

        case SDL_TEXTINPUT:
            // Typed text arrives apart from the key events, already shaped by the keyboard layout,
            // so it is not derived from key codes.
            engine::Input::InjectText(event.text.text);
            return Outcome::None;

        default:
            return Outcome::None;
    }
}

}  // namespace frontend
