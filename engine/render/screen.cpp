/*
 * Keeps one screen size for the whole process in a function-local static, which every accessor
 * reads and SetSize changes.
 */
#include "engine/render/screen.h"

#include <algorithm>

namespace engine {

namespace {

struct ScreenState {
    int width = Screen::kDefaultWidth;
    int height = Screen::kDefaultHeight;
};

ScreenState& S() {
    static ScreenState state;
    return state;
}

}  // namespace

int Screen::Width() { return S().width; }
int Screen::Height() { return S().height; }

float Screen::Aspect() {
    return static_cast<float>(S().width) / static_cast<float>(S().height);
}

void Screen::SetSize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    ScreenState& s = S();
    if (s.width == width && s.height == height) return;
    // Stored before the event is raised, so a handler that reads Width() or Aspect() already gets
    // the new size.
    s.width = width;
    s.height = height;
    SizeChanged().Raise(width, height);
}

Event<int, int>& Screen::SizeChanged() {
    static Event<int, int> event;
    return event;
}

void Screen::Reset() { S() = ScreenState{}; }

}  // namespace engine
