#pragma once

// What a window needs of its platform beyond SDL. On a desktop, nothing;
// in the page: a canvas at the device's pixel ratio (sharp on a phone),
// keys from the canvas alone (so the page's own text fields get theirs),
// and real text fields over the game's on a touch device, where a tap on
// one opens the phone's keyboard.

#include <SDL.h>

#include <vector>

#include "engine/ui/ui_input.h"

namespace frontend {

// Flags added to the window's.
Uint32 PlatformWindowFlags();
// Before SDL's video starts.
void PreparePlatformWindow();
// After each frame is shown, with the picture's size in pixels and the
// text fields on active objects.
void AfterPlatformFrame(int width, int height, const std::vector<engine::UIInput*>& inputs);
// When the window closes.
void ClosePlatformWindow();

}  // namespace frontend
