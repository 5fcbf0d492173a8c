#pragma once

// Touches, mouse, keys and named axes, as one frame sees them.
//
// Everything arrives by injection: the desktop frontend turns window events
// into Inject* calls, input scripts and tests call them directly. Injected
// events queue up; BeginFrame, run by the frame driver before the
// behaviours' Update, turns them into this frame's state. So every reader
// within a frame sees the same state, and a press and release injected
// between two frames still shows as a press in one frame and a release in
// the next, never as nothing:
// - per finger, a frame takes one "down", or a run of moves, or one "up";
// - the mouse takes moves up to and including one button change;
// - per key, a frame takes one change.
// What a frame does not take waits for the next one.
//
// Positions are screen pixels, origin at the bottom left, y up.
// Main thread only.

#include <glm/vec2.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/key_code.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 position{0.0f};
    // Movement since the previous frame.
    glm::vec2 deltaPosition{0.0f};
};

enum class TouchAction { Down, Move, Up, Cancel };

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

class Input {
public:
    static constexpr int kMouseButtonCount = 3;

    // This frame's touches, in the order their fingers went down. A touch
    // in phase Ended or Canceled is listed for that one frame.
    static int TouchCount();
    static const Touch& GetTouch(int index);  // asserts 0 <= index < TouchCount()
    static const std::vector<Touch>& Touches();

    static glm::vec2 MousePosition();
    static glm::vec2 MouseDelta();
    // Held this frame (also in the frame it went down).
    static bool GetMouseButton(MouseButton button);
    // Went down / came up in this frame.
    static bool GetMouseButtonDown(MouseButton button);
    static bool GetMouseButtonUp(MouseButton button);

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    // GetKeyDown for one taker: true for the first caller in the frame the
    // key went down, false for every later one. For shortcuts, so that one
    // press acts once however many listen for it.
    static bool TakeKeyDown(KeyCode key);

    // Text typed this frame (UTF-8), for the focused text field.
    static const std::string& InputString();

    // Named axes from held keys, -1, 0 or 1: "Horizontal" (A/D, left/right
    // arrows) and "Vertical" (S/W, down/up arrows). There is no smoothing,
    // so GetAxis equals GetAxisRaw. An unknown name logs a warning and
    // reads 0.
    static float GetAxis(std::string_view axisName);
    static float GetAxisRaw(std::string_view axisName);

    // Injection. Inconsistent events (a move or up for a finger that is not
    // down, a key up for a key not held) are dropped when the frame would
    // take them; a second down for a finger that is down counts as a move.
    static void InjectTouch(TouchAction action, glm::vec2 position, int fingerId = 0);
    static void InjectMouseMove(glm::vec2 position);
    static void InjectMouseButton(MouseButton button, bool down);
    static void InjectKey(KeyCode key, bool down);
    // Typed text (UTF-8), all of it shown by the next frame's InputString.
    static void InjectText(std::string_view utf8);
    // True while injected events wait for a later frame.
    static bool HasPendingEvents();

    // Turns the queued events into this frame's state. Called by the frame
    // driver once per frame before Update; tests stepping input alone may
    // call it directly.
    static void BeginFrame();
    // Registers BeginFrame as a PreUpdate module hook of the frame driver.
    // Module hooks survive Engine::Reset; calling this again is harmless.
    // Returns 0 (module hooks have no id).
    static HookId InstallFrameHook();

    // Forgets all state and queued events. For test fixtures.
    static void Reset();
};

}  // namespace engine
