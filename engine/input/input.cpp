/*
 * Turns injected touch, mouse, key and text events into per-frame state that game code polls. The
 * Inject functions only append to queues; BeginFrame, hooked into PreUpdate, applies them, and the
 * getters read the result until the next frame. Events that would hide an earlier change in the
 * same frame stay queued, so a quick press and release shows as two separate frames. Everything
 * lives in one InputState, which has no lock.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace engine {

namespace {

constexpr size_t kKeyCount = static_cast<size_t>(KeyCode::Count);

struct TouchEvent {
    TouchAction action;
    glm::vec2 position;
    int fingerId;
};

struct MouseEvent {
    bool isButton;
    MouseButton button;
    bool down;
    glm::vec2 position;
};

struct KeyEvent {
    KeyCode key;
    bool down;
};

// Two alternative keys for each direction; either one is enough.
struct Axis {
    std::string_view name;
    std::array<KeyCode, 2> negative;
    std::array<KeyCode, 2> positive;
};

constexpr Axis kAxes[] = {
    {"Horizontal", {KeyCode::A, KeyCode::LeftArrow}, {KeyCode::D, KeyCode::RightArrow}},
    {"Vertical", {KeyCode::S, KeyCode::DownArrow}, {KeyCode::W, KeyCode::UpArrow}},
};

// The queues and the lists a frame's step works in are kept with their
// memory: a frame of input costs no allocation.
struct InputState {
    std::vector<Touch> touches;
    std::vector<TouchEvent> touchQueue;
    // Scratch for events put off to the next frame; StepTouches swaps it with the queue, so the
    // two buffers take turns.
    std::vector<TouchEvent> touchLater;
    std::vector<int> touchDone;

    glm::vec2 mousePosition{0.0f};
    glm::vec2 mouseDelta{0.0f};
    std::array<bool, Input::kMouseButtonCount> mouseHeld{};
    std::array<bool, Input::kMouseButtonCount> mouseDown{};
    std::array<bool, Input::kMouseButtonCount> mouseUp{};
    std::vector<MouseEvent> mouseQueue;

    std::array<bool, kKeyCount> keyHeld{};
    std::array<bool, kKeyCount> keyDown{};
    std::array<bool, kKeyCount> keyUp{};
    // Marks presses already claimed through TakeKeyDown this frame.
    std::array<bool, kKeyCount> keyDownTaken{};
    std::vector<KeyEvent> keyQueue;
    std::vector<KeyEvent> keyLater;

    std::string text;
    std::string textQueue;
};

InputState& S() {
    static InputState state;
    return state;
}

// Maps an out-of-range key to slot 0. InjectKey refuses index 0, so that slot stays false and such
// a key reads as not pressed.
size_t KeyIndex(KeyCode key) {
    const auto i = static_cast<size_t>(key);
    return i < kKeyCount ? i : 0;
}

size_t ButtonIndex(MouseButton button) { return static_cast<size_t>(button); }

bool ValidButton(MouseButton button) {
    return ButtonIndex(button) < static_cast<size_t>(Input::kMouseButtonCount);
}

// The pointer goes into the touches vector and is good only until a touch is added or removed.
Touch* FindTouch(InputState& s, int fingerId) {
    for (Touch& t : s.touches) {
        if (t.fingerId == fingerId) return &t;
    }
    return nullptr;
}

// Gives each finger at most one phase per frame. Down, Move and Up injected together take three
// frames: Began, then Moved, then Ended; the touch is removed in the frame after that.
void StepTouches(InputState& s) {
    // Finished touches stay readable for one frame. They go before the queue is read, so a new
    // Down of the same finger starts a fresh touch.
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = glm::vec2(0.0f);
    }

    std::vector<int>& done = s.touchDone;  // fingers whose state this frame is final
    done.clear();
    auto isDone = [&](int finger) { return std::find(done.begin(), done.end(), finger) != done.end(); };

    std::vector<TouchEvent>& later = s.touchLater;
    later.clear();
    for (const TouchEvent& e : s.touchQueue) {
        // Once a finger is final, its remaining events wait in their order, while other fingers go
        // on.
        if (isDone(e.fingerId)) {
            later.push_back(e);
            continue;
        }
        Touch* t = FindTouch(s, e.fingerId);
        TouchAction action = e.action;
        // A second Down of a finger already touching counts as a move, which keeps one entry per
        // finger id.
        if (action == TouchAction::Down && t) action = TouchAction::Move;
        switch (action) {
            case TouchAction::Down:
                s.touches.push_back(Touch{e.fingerId, TouchPhase::Began, e.position, glm::vec2(0.0f)});
                done.push_back(e.fingerId);
                break;
            case TouchAction::Move:
                // Moves and lifts of a finger that isn't touching are dropped.
                if (!t) break;
                // Several moves in one frame add up: from x = 10 to 14 to 20 gives a delta of 10.
                t->deltaPosition += e.position - t->position;
                t->position = e.position;
                t->phase = TouchPhase::Moved;
                break;
            case TouchAction::Up:
            case TouchAction::Cancel:
                if (!t) break;
                if (t->phase == TouchPhase::Moved) {
                    // Let the moves show as moves before the finger lifts.
                    later.push_back(e);
                    // Marked final so that events queued behind this lift can't overtake it.
                    done.push_back(e.fingerId);
                    break;
                }
                t->deltaPosition = e.position - t->position;
                t->position = e.position;
                t->phase = action == TouchAction::Up ? TouchPhase::Ended : TouchPhase::Canceled;
                done.push_back(e.fingerId);
                break;
        }
    }
    // Deferred events become the queue, ahead of whatever is injected afterwards.
    s.touchQueue.swap(later);
    later.clear();
}

// Applies events in order up to and including the first real button change. Press, move, release
// takes two frames: the press first, then the move together with the release, so each button
// change is seen with the pointer where it happened.
void StepMouse(InputState& s) {
    s.mouseDown = {};
    s.mouseUp = {};
    const glm::vec2 start = s.mousePosition;
    size_t taken = 0;
    while (taken < s.mouseQueue.size()) {
        const MouseEvent e = s.mouseQueue[taken++];
        if (!e.isButton) {
            s.mousePosition = e.position;
            continue;
        }
        const size_t b = ButtonIndex(e.button);
        // Indexed without a check because InjectMouseButton queues valid buttons only. A repeated
        // press doesn't end the frame's share of events.
        if (s.mouseHeld[b] == e.down) continue;  // no change
        s.mouseHeld[b] = e.down;
        (e.down ? s.mouseDown : s.mouseUp)[b] = true;
        break;  // later events see this press or release first
    }
    s.mouseQueue.erase(s.mouseQueue.begin(), s.mouseQueue.begin() + static_cast<std::ptrdiff_t>(taken));
    // Net movement over the events taken; a pointer that went away and came back reads as 0.
    s.mouseDelta = s.mousePosition - start;
}

// Allows one change per key and frame, so press, release, press of one key spreads over three
// frames, while different keys can change together.
void StepKeys(InputState& s) {
    s.keyDown = {};
    s.keyUp = {};
    s.keyDownTaken = {};
    std::array<bool, kKeyCount> changed{};
    std::vector<KeyEvent>& later = s.keyLater;
    later.clear();
    for (const KeyEvent& e : s.keyQueue) {
        const size_t k = KeyIndex(e.key);
        // Tested before the repeat check: a release following this frame's press must wait, not be
        // applied over it.
        if (changed[k]) {
            later.push_back(e);
            continue;
        }
        if (s.keyHeld[k] == e.down) continue;  // repeat or stray release
        s.keyHeld[k] = e.down;
        (e.down ? s.keyDown : s.keyUp)[k] = true;
        changed[k] = true;
    }
    s.keyQueue.swap(later);
    later.clear();
}

const Axis* FindAxis(std::string_view name) {
    for (const Axis& a : kAxes) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

}  // namespace

int Input::TouchCount() { return static_cast<int>(S().touches.size()); }

// Returns a reference into the live list, which the next BeginFrame may change or move; copy the
// touch to keep it longer.
const Touch& Input::GetTouch(int index) {
    TB_ASSERT(index >= 0 && index < TouchCount(), "touch index out of range");
    return S().touches[static_cast<size_t>(index)];
}

const std::vector<Touch>& Input::Touches() { return S().touches; }

glm::vec2 Input::MousePosition() { return S().mousePosition; }
glm::vec2 Input::MouseDelta() { return S().mouseDelta; }

bool Input::GetMouseButton(MouseButton button) {
    return ValidButton(button) && S().mouseHeld[ButtonIndex(button)];
}
bool Input::GetMouseButtonDown(MouseButton button) {
    return ValidButton(button) && S().mouseDown[ButtonIndex(button)];
}
bool Input::GetMouseButtonUp(MouseButton button) {
    return ValidButton(button) && S().mouseUp[ButtonIndex(button)];
}

bool Input::GetKey(KeyCode key) { return key != KeyCode::None && S().keyHeld[KeyIndex(key)]; }
bool Input::GetKeyDown(KeyCode key) { return key != KeyCode::None && S().keyDown[KeyIndex(key)]; }
// Lets one caller claim a press: the first call in the frame gets true and later ones false, while
// GetKeyDown still reports it to everybody.
bool Input::TakeKeyDown(KeyCode key) {
    if (!GetKeyDown(key)) return false;
    bool& taken = S().keyDownTaken[KeyIndex(key)];
    if (taken) return false;
    taken = true;
    return true;
}
bool Input::GetKeyUp(KeyCode key) { return key != KeyCode::None && S().keyUp[KeyIndex(key)]; }

float Input::GetAxisRaw(std::string_view axisName) {
    const Axis* axis = FindAxis(axisName);
    if (!axis) {
        Log::Warning("Input", "Unknown axis|{}", axisName);
        return 0.0f;
    }
    auto any = [](const std::array<KeyCode, 2>& keys) {
        return GetKey(keys[0]) || GetKey(keys[1]);
    };
    // Opposite directions cancel: with A and D both held, "Horizontal" is 1 - 1 = 0.
    return (any(axis->positive) ? 1.0f : 0.0f) - (any(axis->negative) ? 1.0f : 0.0f);
}

// No smoothing is applied, so the value is -1, 0 or 1 here too.
float Input::GetAxis(std::string_view axisName) { return GetAxisRaw(axisName); }

void Input::InjectTouch(TouchAction action, glm::vec2 position, int fingerId) {
    S().touchQueue.push_back(TouchEvent{action, position, fingerId});
}

void Input::InjectMouseMove(glm::vec2 position) {
    S().mouseQueue.push_back(MouseEvent{false, MouseButton::Left, false, position});
}

void Input::InjectMouseButton(MouseButton button, bool down) {
    if (!ValidButton(button)) {
        Log::Warning("Input", "Unknown mouse button|{}", static_cast<int>(button));
        return;
    }
    // The position is not read for button events. A click at a given place needs InjectMouseMove
    // first.
    S().mouseQueue.push_back(MouseEvent{true, button, down, glm::vec2(0.0f)});
}

void Input::InjectKey(KeyCode key, bool down) {
    if (key == KeyCode::None || KeyIndex(key) == 0) return;
    S().keyQueue.push_back(KeyEvent{key, down});
}

const std::string& Input::InputString() { return S().text; }

void Input::InjectText(std::string_view utf8) { S().textQueue.append(utf8); }

// Can still be true right after BeginFrame, when events were put off; stepping frames until it is
// false plays them all out.
bool Input::HasPendingEvents() {
    const InputState& s = S();
    return !s.touchQueue.empty() || !s.mouseQueue.empty() || !s.keyQueue.empty() || !s.textQueue.empty();
}

void Input::BeginFrame() {
    InputState& s = S();
    StepTouches(s);
    StepMouse(s);
    StepKeys(s);
    // Swapped, so both keep their memory.
    s.text.swap(s.textQueue);
    // After the swap this holds the previous frame's text, which would show up again next frame if
    // it were kept.
    s.textQueue.clear();
}

HookId Input::InstallFrameHook() {
    Engine::SetModuleHook("input", FramePhase::PreUpdate, &Input::BeginFrame);
    return 0;
}

// Drops held keys, buttons, touches and queued events at once, without reporting any release or
// Ended phase for them.
void Input::Reset() { S() = InputState{}; }

}  // namespace engine
