#pragma once

// Keys by name. The names are what scripts and the command line write
// ("A", "Space", "LeftArrow"); parsing ignores case and accepts a few
// common aliases ("Enter", "Esc", "Left").

#include <string_view>

namespace engine {

enum class KeyCode {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Backspace, Tab, Delete,
    LeftArrow, RightArrow, UpArrow, DownArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count  // not a key: the number of codes
};

// False (and `out` untouched) for an unknown name.
bool ParseKeyCode(std::string_view name, KeyCode& out);
// The canonical name; "None" for None and out-of-range values.
std::string_view KeyCodeName(KeyCode key);

}  // namespace engine
