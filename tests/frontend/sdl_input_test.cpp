/*
 * Feeds hand-built SDL events to SdlInput and checks what the engine's Input then reports. Handle
 * takes one event at a time, and the tests call Input::BeginFrame after a batch of them and before
 * they read any mouse, touch, key or text state. Input, Engine and Screen hold static state that
 * outlives a test, so the tests reset it around themselves. The last test goes through a whole
 * Frontend on SDL's dummy video driver, where the window's size also becomes the screen size.
 */
#include "frontend/sdl_input.h"

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "frontend/frontend.h"

namespace frontendtest {

using namespace frontend;

namespace {

using engine::Input;
using engine::KeyCode;
using engine::TouchPhase;

// SDL counts y down from the top and the engine counts it up from the bottom, so row y becomes kH
// - 1 - y: row 0 is 199 and row 199 is 0.
constexpr int kW = 320;
constexpr int kH = 200;

SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// x and y run from 0 to 1 across the touch surface, not in pixels. The default device only has to
// differ from SDL_MOUSE_TOUCHID, which marks a touch made up from the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

// googletest builds a new fixture for each test, so mInput starts with no fingers down, while the
// static Input and Engine have to be reset by hand on both sides.
class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Reset();
        Input::Reset();
        mInput.SetCanvasSize(kW, kH);
    }
    void TearDown() override {
        Input::Reset();
        engine::Engine::Reset();
    }
    SdlInput mInput;
};

TEST_F(SdlInputTest, MouseArrivesWithTheEngineYUpAndMadeUpEventsAreDropped) {
    mInput.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
    Input::BeginFrame();
    EXPECT_EQ(Input::MousePosition(), glm::vec2(10, kH - 1 - 20));
    EXPECT_TRUE(Input::GetMouseButtonDown(engine::MouseButton::Left));
    EXPECT_EQ(Input::TouchCount(), 0) << "the mouse is not also a touch";

    mInput.Handle(MouseMotion(0, 0));
    mInput.Handle(MouseButton(SDL_MOUSEBUTTONUP, 0, kH - 1));
    Input::BeginFrame();
    EXPECT_EQ(Input::MousePosition(), glm::vec2(0, 0));
    EXPECT_TRUE(Input::GetMouseButtonUp(engine::MouseButton::Left));

    // What SDL makes up from a touch is not fed again as the mouse.
    mInput.Handle(MouseMotion(100, 100, SDL_TOUCH_MOUSEID));
    mInput.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    mInput.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_BUTTON_RIGHT));
    Input::BeginFrame();
    // Left was released a frame earlier, so it would be held now only if the made-up press had
    // come through.
    EXPECT_FALSE(Input::GetMouseButton(engine::MouseButton::Left));
    EXPECT_TRUE(Input::GetMouseButtonDown(engine::MouseButton::Right));
    EXPECT_EQ(Input::MousePosition(), glm::vec2(50, kH - 1 - 50));
}

TEST_F(SdlInputTest, FingersBecomeTouchesWithSmallIdsThatAreReused) {
    mInput.Handle(Finger(SDL_FINGERDOWN, 1001, 0.0f, 0.0f));
    mInput.Handle(Finger(SDL_FINGERDOWN, 1002, 1.0f, 1.0f));
    mInput.Handle(Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));  // made up from the mouse
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    // Fingers scale by the size less one, so 1.0 lands on the last pixel: x is 319, not 320.
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(0, kH - 1)) << "top left";
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).position, glm::vec2(kW - 1, 0)) << "bottom right";

    mInput.Handle(Finger(SDL_FINGERMOTION, 1002, 0.5f, 0.5f));
    mInput.Handle(Finger(SDL_FINGERUP, 1001, 0.0f, 0.0f));
    mInput.Handle(Finger(SDL_FINGERMOTION, 99, 0.5f, 0.5f));  // never went down: dropped
    Input::BeginFrame();
    // A finger that went up is still listed for the frame in which it ends, so the count stays at
    // 2; finger 99 would have made it 3.
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(Input::GetTouch(1).position.x, (kW - 1) * 0.5f);

    // The freed id goes to the next new finger.
    mInput.Handle(Finger(SDL_FINGERDOWN, 1003, 0.25f, 0.25f));
    Input::BeginFrame();
    bool reused = false;
    // Searches the whole list so as not to depend on its order, and asks for Began so that the old
    // touch with id 0, which had Ended, cannot match.
    for (const engine::Touch& t : Input::Touches()) reused = reused || (t.fingerId == 0 && t.phase == TouchPhase::Began);
    EXPECT_TRUE(reused);
}

TEST_F(SdlInputTest, KeysByNameTextAndQuit) {
    struct Case {
        SDL_Keycode sdl;
        KeyCode engine;
    };
    for (const Case& c : {Case{SDLK_a, KeyCode::A}, Case{SDLK_w, KeyCode::W}, Case{SDLK_7, KeyCode::Alpha7},
                          Case{SDLK_SPACE, KeyCode::Space}, Case{SDLK_RETURN, KeyCode::Return},
                          Case{SDLK_KP_ENTER, KeyCode::Return}, Case{SDLK_ESCAPE, KeyCode::Escape},
                          Case{SDLK_BACKSPACE, KeyCode::Backspace}, Case{SDLK_LEFT, KeyCode::LeftArrow},
                          Case{SDLK_UP, KeyCode::UpArrow}, Case{SDLK_LSHIFT, KeyCode::LeftShift},
                          Case{SDLK_RCTRL, KeyCode::RightControl}, Case{SDLK_LALT, KeyCode::LeftAlt},
                          Case{SDLK_F12, KeyCode::F12}}) {
        EXPECT_EQ(KeyFromSdl(c.sdl), c.engine) << SDL_GetKeyName(c.sdl);
    }
    EXPECT_EQ(KeyFromSdl(SDLK_CAPSLOCK), std::nullopt);

    mInput.Handle(Key(SDL_KEYDOWN, SDLK_d));
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::D));
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    mInput.Handle(Key(SDL_KEYDOWN, SDLK_d, 1));  // auto-repeat
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKey(KeyCode::D));
    // The repeat keeps the key held but does not count as a second press.
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::D));
    mInput.Handle(Key(SDL_KEYUP, SDLK_d));
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::D));

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "Zoë", sizeof(text.text.text));
    mInput.Handle(text);
    Input::BeginFrame();
    EXPECT_EQ(Input::InputString(), "Zoë");

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Quit is told twice, to the caller by the return value and to the engine by the flag, and
    // neither waits for a BeginFrame.
    EXPECT_EQ(mInput.Handle(quit), SdlInput::Outcome::Quit);
    EXPECT_TRUE(engine::Application::IsQuitRequested());
}

TEST(FrontendWindowTest, DummyWindowFollowsResizesIntoTheScreenSize) {
    // Has to come before Open, which starts the video driver. The override priority wins even over
    // an SDL_VIDEODRIVER set in the environment.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    engine::Engine::Reset();
    engine::Screen::Reset();
    Frontend frontend;
    std::string error;
    ASSERT_TRUE(frontend.Open({.mode = FrontendMode::Window, .renderer = RendererChoice::Software, .width = 300,
                               .height = 150},
                              error))
        << error;
    EXPECT_EQ(engine::Screen::Width(), 300);
    EXPECT_EQ(engine::Screen::Height(), 150);

    // The event leaves its own size fields at zero, so the 400 x 250 expected below cannot come
    // from them.
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    ASSERT_NE(frontend.NativeWindow(), nullptr);
    SDL_SetWindowSize(frontend.NativeWindow(), 400, 250);
    frontend.PumpEvents();
    frontend.HandleEvent(resized);
    EXPECT_EQ(engine::Screen::Width(), 400);
    EXPECT_EQ(engine::Screen::Height(), 250);
    // A click after the resize measures y against the new height.
    frontend.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 0, 0));
    Input::BeginFrame();
    // 250 - 1 - 0 = 249; the old height would give 149.
    EXPECT_EQ(Input::MousePosition(), glm::vec2(0, 249));

    frontend.InstallDrawHook();
    engine::Engine::Step(1.0 / 60.0);  // draws and shows a frame in the window
    frontend.Close();
    // No fixture clears the static state here, so the test does it itself for those that run after
    // it.
    Input::Reset();
    engine::Engine::Reset();
    engine::Screen::Reset();
}

}  // namespace
}  // namespace frontendtest
