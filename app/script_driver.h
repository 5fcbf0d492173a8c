#pragma once

// Plays an input script against the engine: clicks and sticks become
// injected touches at the right screen points, so they go through the UI
// camera exactly as a finger would; typing sets a field's text.
//
// Names are looked up among the active objects of the loaded scenes when a
// command comes due. A command whose object is missing is logged and
// skipped: the run goes on, and the trace shows what happened.

#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "app/input_script.h"

namespace app {

// The fingers the sticks use, apart from those a script names in its own
// touch commands (0 to 9) and the one clicks use.
inline constexpr int kLeftStickFinger = 20;
inline constexpr int kRightStickFinger = 21;

// Checks what the parser cannot: key names. "NAME:LINE: reason" on error.
bool ValidateScript(const InputScript& script, std::string_view sourceName, std::string& error);

class ScriptDriver {
public:
    explicit ScriptDriver(InputScript script) : mPlayer(std::move(script)) {}

    // Runs the commands due by `now`, seconds since the start of the run.
    void RunDue(double now);
    bool Finished() const { return mPlayer.Finished(); }

private:
    void Execute(const ScriptCommand& command);
    void Stick(const ScriptCommand& command, const StickCommand& stick);

    struct StickFinger {
        bool down = false;
        glm::vec2 landing{0.0f};
        glm::vec2 last{0.0f};
        float pixelsPerUnit = 1.0f;
    };

    ScriptPlayer mPlayer;
    StickFinger mSticks[2];
};

}  // namespace app
