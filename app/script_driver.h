#pragma once

// Plays an input script against the engine: clicks and sticks become
// injected touches at the right screen points, so they go through the UI
// camera exactly as a finger would; typing sets a field's text.
//
// Names are looked up among the active objects of the loaded scenes when a
// command comes due. A command whose object is missing is logged and
// skipped: the run goes on, and the trace shows what happened.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "app/input_script.h"

namespace app {

// The fingers the sticks use, apart from those a script names in its own
// touch commands (0 to 9) and the one clicks use.
inline constexpr int kLeftStickFinger = 20;
inline constexpr int kRightStickFinger = 21;

// A tank as this client shows it, for chase commands.
struct ShownTank {
    std::string name;
    glm::vec3 pos{0.0f};
    bool local = false;
    bool active = false;
};
using ShownTanks = std::function<std::vector<ShownTank>()>;
// The battle's tanks, from the client's registry.
std::vector<ShownTank> BattleTanks();

// Whether a chase command's NAME picks the tank of this nickname: the
// whole of it, its first word, or "*" for any.
bool ChaseMatches(std::string_view name, std::string_view nickname);
// The active tank `name` picks that is nearest the active local tank on the
// ground; null without either.
const ShownTank* ChaseTarget(const std::vector<ShownTank>& tanks, std::string_view name);
// The stick's drag, in UI units, that drives from `from` toward `to`: the
// stick's (x, y) is the ground's (X, Z). Null when they are on one spot.
std::optional<glm::vec2> ChaseDrag(const glm::vec3& from, const glm::vec3& to);

// Checks what the parser cannot: key names. "NAME:LINE: reason" on error.
bool ValidateScript(const InputScript& script, std::string_view sourceName, std::string& error);

class ScriptDriver {
public:
    explicit ScriptDriver(InputScript script, ShownTanks tanks = BattleTanks)
        : mPlayer(std::move(script)), mTanks(std::move(tanks)) {}

    // Runs the commands due by `now`, seconds since the start of the run.
    void RunDue(double now);
    bool Finished() const { return mPlayer.Finished(); }

private:
    void Execute(const ScriptCommand& command, double now);
    void Stick(const ScriptCommand& command, const StickCommand& stick);
    // `quiet`: a missing stick is not logged (a chase tries every frame).
    void Hold(StickSide side, glm::vec2 drag, int line, bool quiet = false);
    void Release(StickSide side);
    void StartChase(const ScriptCommand& command, const ChaseCommand& chase, double now);
    void FollowChase(double now);
    void FollowAim();

    struct StickFinger {
        bool down = false;
        glm::vec2 landing{0.0f};
        glm::vec2 last{0.0f};
        float pixelsPerUnit = 1.0f;
    };

    struct Chase {
        std::string name;
        double until = 0;  // infinity: until another left stick command
        int line = 0;
        std::string target;  // the nickname steered at, empty when none
        bool lost = false;
        bool noStick = false;  // reported that the stick is missing
        // Headway checks, and the sidestep that gets around a wall.
        bool checked = false;
        double checkAt = 0;
        glm::vec2 checkPos{0.0f};
        double dodgeUntil = 0;
        float dodgeSign = 1.0f;
        int stuckTries = 0;
        float stuckApart = 0;  // how far apart when the tries began
        float keep = 0;        // the distance a follow keeps; 0: a chase
        bool driving = false;  // a follow's stick is held
    };

    struct Aim {
        std::string name;
        int line = 0;
        bool lost = false;
    };

    ScriptPlayer mPlayer;
    ShownTanks mTanks;
    StickFinger mSticks[2];
    std::optional<Chase> mChase;
    std::optional<Aim> mAim;
};

}  // namespace app
