#pragma once

// Window events to engine input. SDL puts the origin at the top left of
// the window, the engine at the bottom left, so pixel row y arrives as row
// height - 1 - y.
//
// A finger is fed either as a touch or as the mouse, never both: the UI
// kit already treats the left mouse button as a pointer, and one finger
// fed twice would press twice. So mouse events SDL makes up from touches,
// and touches it makes up from the mouse, are dropped here.

#include <SDL.h>

#include <map>
#include <optional>
#include <utility>

#include "engine/input/key_code.h"

namespace frontend {

class SdlInput {
public:
    // What the caller does next, beyond the input already injected.
    enum class Outcome { None, Quit, Resized };

    // The canvas size positions are measured against; kept up to date by
    // the caller on resize.
    void SetCanvasSize(int width, int height);
    // Pixels per point of mouse positions (1 unless the window has more
    // pixels than points).
    void SetPointScale(float x, float y);

    Outcome Handle(const SDL_Event& event);

    // Forgets which fingers are down (the window lost them, or a test).
    void Reset() { mFingers.clear(); }

private:
    int FingerId(SDL_TouchID touch, SDL_FingerID finger, bool allocate);

    int mWidth = 1;
    int mHeight = 1;
    float mPointScaleX = 1.0f;
    float mPointScaleY = 1.0f;
    // SDL's (device, finger) pairs to small engine finger ids, the lowest
    // free one for each new finger.
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> mFingers;
};

// The engine key for an SDL key, by name (SDL's "Left Shift" is the
// engine's "LeftShift"); nothing for keys the engine does not know.
std::optional<engine::KeyCode> KeyFromSdl(SDL_Keycode key);

}  // namespace frontend
