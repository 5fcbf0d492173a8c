#pragma once

// Input scripts: one command a line, "at SECONDS COMMAND ARGS...", '#'
// starts a comment, lines in time order. Parsing checks everything up
// front so a bad script fails before the run starts, with its line number.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace app {

enum class TouchPhase { Down, Move, Up };
enum class StickSide { Left, Right };
enum class KeyAction { Down, Up };

struct ClickCommand {
    std::string name;
};
struct TypeCommand {
    std::string name;
    std::string text;
};
struct TouchCommand {
    TouchPhase phase = TouchPhase::Down;
    float x = 0;
    float y = 0;
    int finger = 0;
};
struct StickCommand {
    StickSide side = StickSide::Left;
    bool release = false;
    float dx = 0;
    float dy = 0;
};
struct KeyCommand {
    KeyAction action = KeyAction::Down;
    std::string key;
};
enum class MouseAction { Move, Down, Up };
enum class MouseButtonName { Left, Right, Middle };
// "mouse move X Y" (screen pixels, origin bottom left) or
// "mouse down|up left|right|middle".
struct MouseCommand {
    MouseAction action = MouseAction::Move;
    MouseButtonName button = MouseButtonName::Left;
    float x = 0;
    float y = 0;
};
// "chase NAME [SECONDS]": the left stick steers the local tank at the
// nearest other tank NAME matches, where this client shows it, every frame
// until SECONDS have passed (for good without) or another left stick
// command comes. NAME is a nickname, its first word ("Bot" for "Bot 2"),
// or "*" for any tank.
// "follow NAME DISTANCE [SECONDS]" is a chase that keeps DISTANCE: the
// stick lets go within it and drives again beyond it and a half.
struct ChaseCommand {
    std::string name;
    std::optional<double> seconds;
    float keep = 0.0f;  // 0: all the way
};
// "aim NAME": the right stick points the gun at the nearest other tank NAME
// matches, where this client shows it, every frame until the next right
// stick command (a release fires along the last aim).
struct AimCommand {
    std::string name;
};
struct QuitCommand {};

using ScriptAction = std::variant<ClickCommand, TypeCommand, TouchCommand, StickCommand, KeyCommand, MouseCommand,
                                  ChaseCommand, AimCommand, QuitCommand>;

struct ScriptCommand {
    double time = 0;  // seconds since the start of the run
    int line = 0;     // 1-based, for messages
    ScriptAction action;
};

struct InputScript {
    std::vector<ScriptCommand> commands;
};

// Returns false with "NAME:LINE: reason" in `error` on the first bad line.
bool ParseInputScript(std::string_view text, std::string_view sourceName, InputScript& out, std::string& error);
bool LoadInputScript(const std::string& path, InputScript& out, std::string& error);

// Hands out the commands that fell due, in order.
class ScriptPlayer {
public:
    explicit ScriptPlayer(InputScript script) : mScript(std::move(script)) {}
    // Commands with time <= `now` not handed out before, in the script
    // itself (good while the player lives).
    std::span<const ScriptCommand> TakeDue(double now);
    bool Finished() const { return mNext >= mScript.commands.size(); }

private:
    InputScript mScript;
    size_t mNext = 0;
};

}  // namespace app
