// The trace's `ui` member follows the UI root as the screen changes, and
// is null before there is one.

#include "app/ui_trace.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/render/screen.h"
#include "scenes/ui_builder.h"

namespace apptest {

using namespace app;

namespace {

TEST(UiTrace, FollowsTheUiRootAndTheVirtualScreen) {
    engine::Engine::Reset();
    engine::Screen::Reset();
    EXPECT_EQ(TraceUi().dump(), R"({"root_height":null,"virtual_screen":null})");

    engine::Screen::SetSize(1024, 768);
    scenes::ui::AddUiRoot("UIRoot");
    engine::Engine::Step(0.02);
    EXPECT_EQ(TraceUi().dump(), R"({"root_height":852,"virtual_screen":[1136,852]})");
    engine::Screen::SetSize(1920, 1080);
    EXPECT_EQ(TraceUi().dump(), R"({"root_height":640,"virtual_screen":[1138,640]})");

    engine::Engine::Reset();
    engine::Screen::Reset();
    EXPECT_EQ(TraceUi().dump(), R"({"root_height":null,"virtual_screen":null})");
}

}  // namespace
}  // namespace apptest
