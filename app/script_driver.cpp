/*
 * Carries out script commands against the running engine. RunDue takes the commands that fell due
 * and Execute turns them into UI calls or injected input. A chase or an aim is only recorded at
 * that point; FollowChase and FollowAim then steer by it on each RunDue until it ends or is
 * replaced. Both work through Hold and Release, which play one finger per stick and keep its state
 * in mSticks. Tank positions come from mTanks, and ChaseTarget picks the tank to steer by.
 */
#include "app/script_driver.h"

#include <fmt/format.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/tank_actor.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "engine/ui/ui_automation.h"
#include "engine/ui/ui_root.h"
#include "world/tank_actor_manager.h"

namespace app {

namespace {

constexpr const char* kTag = "script";

std::string_view StickObjectName(StickSide side) { return side == StickSide::Left ? "LeftStick" : "RightStick"; }

// The inverse of the UI root's units per pixel: an adjustment of 0.5 gives 2 pixels a unit.
// Without a root, or with an adjustment of 0 or less, a unit counts as one pixel.
float PixelsPerUnit(const engine::GameObject& go) {
    engine::Ref<engine::UIRoot> root = go.GetComponentInParent<engine::UIRoot>();
    if (!root) return 1.0f;
    const float unitsPerPixel = root->PixelSizeAdjustment();
    return unitsPerPixel > 0 ? 1.0f / unitsPerPixel : 1.0f;
}

// Well past the stick's dead zone, within its reach: full speed.
constexpr float kChaseDrag = 60.0f;
// A chase that makes no headway while apart is against a wall: it drives
// square to the line to get round it, longer each time it stays stuck, and
// tries the other side after three such tries.
constexpr double kStuckCheckSeconds = 0.5;
// Distance in world units between two checks: with a check each half second, a tank slower than
// about 0.6 units a second counts as stuck.
constexpr float kStuckHeadway = 0.3f;
// Within this distance of the target, standing still is contact and not a wall.
constexpr float kContactDistance = 2.0f;
constexpr int kTriesASide = 3;
// FollowChase passes 0, 1 or 2, which gives 1.0, 1.5 or 2.0 seconds.
double DodgeSeconds(int tries) { return std::min(1.0 + 0.5 * tries, 3.0); }

}  // namespace

// Inactive tanks are listed too, with their flag; ChaseTarget does the filtering. Actors that are
// not a battle::TankActor are left out.
std::vector<ShownTank> BattleTanks() {
    std::vector<ShownTank> out;
    for (const engine::Ref<world::ITankActor>& entry : world::TankActorManager::GetAllTank()) {
        const engine::Ref<battle::TankActor> tank = entry.As<battle::TankActor>();
        if (!tank) continue;
        out.push_back({.name = tank->NickName(),
                       .pos = tank->GetTransform().Position(),
                       .local = tank->mLocalPlayer,
                       .active = tank->GetGameObject().ActiveInHierarchy()});
    }
    return out;
}

// "Bot" matches "Bot" and "Bot 2" but not "Bottle": the character after the prefix must be a
// space. The size test comes first so that this character exists.
bool ChaseMatches(std::string_view name, std::string_view nickname) {
    if (name == "*") return true;
    if (nickname == name) return true;
    return nickname.size() > name.size() && nickname.substr(0, name.size()) == name && nickname[name.size()] == ' ';
}

// Returns null when there is no active local tank to measure from, or when no other active tank
// matches. The result points into `tanks`, so it is good only while that vector lives unchanged.
// Of two tanks equally near, the first listed wins.
const ShownTank* ChaseTarget(const std::vector<ShownTank>& tanks, std::string_view name) {
    const ShownTank* self = nullptr;
    for (const ShownTank& t : tanks) {
        if (t.local && t.active) self = &t;
    }
    if (!self) return nullptr;
    const ShownTank* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const ShownTank& t : tanks) {
        if (t.local || !t.active || !ChaseMatches(name, t.name)) continue;
        // Height is ignored: distance is measured on the ground plane, x and z.
        const float d = glm::length(glm::vec2(t.pos.x - self->pos.x, t.pos.z - self->pos.z));
        if (d < bestDistance) {
            bestDistance = d;
            best = &t;
        }
    }
    return best;
}

// Maps the ground direction to a stick drag of fixed length, world x to drag x and world z to drag
// y. From (0, 0, 0) to (3, 5, 4) the offset is (3, 4) with length 5, so the drag is (36, 48),
// which is 60 long.
std::optional<glm::vec2> ChaseDrag(const glm::vec3& from, const glm::vec3& to) {
    const glm::vec2 d(to.x - from.x, to.z - from.z);
    const float length = glm::length(d);
    // Written as a negated '>' so that a NaN length is refused along with one too short to divide
    // by.
    if (!(length > 1e-4f)) return std::nullopt;
    return d * (kChaseDrag / length);
}

// Checks key names, which the parser accepts as any word. Execute drops a key it cannot read
// without a message, so this is where a wrong name gets reported.
bool ValidateScript(const InputScript& script, std::string_view sourceName, std::string& error) {
    for (const ScriptCommand& c : script.commands) {
        if (const auto* key = std::get_if<KeyCommand>(&c.action)) {
            engine::KeyCode code{};
            if (!engine::ParseKeyCode(key->key, code)) {
                error = fmt::format("{}:{}: unknown key '{}'", sourceName, c.line, key->key);
                return false;
            }
        }
    }
    return true;
}

// Due commands run first, so a new chase or aim steers in the same call, and a stick command
// cancels an old one before it can move the stick again.
void ScriptDriver::RunDue(double now) {
    for (const ScriptCommand& c : mPlayer.TakeDue(now)) Execute(c, now);
    if (mChase) FollowChase(now);
    if (mAim) FollowAim();
}

void ScriptDriver::Execute(const ScriptCommand& command, double now) {
    std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, ClickCommand>) {
                std::string why;
                // A click that fails is logged with its script line, and the script goes on.
                if (!engine::UIAutomation::Click(a.name, &why)) {
                    engine::Log::Warning(kTag, "line {}: click {}: {}", command.line, a.name, why);
                    return;
                }
                engine::Log::Info(kTag, "click {}", a.name);
            } else if constexpr (std::is_same_v<T, TypeCommand>) {
                std::string why;
                if (!engine::UIAutomation::SetInputText(a.name, a.text, &why)) {
                    engine::Log::Warning(kTag, "line {}: type {}: {}", command.line, a.name, why);
                }
            } else if constexpr (std::is_same_v<T, TouchCommand>) {
                const engine::TouchAction action = a.phase == TouchPhase::Down   ? engine::TouchAction::Down
                                                   : a.phase == TouchPhase::Move ? engine::TouchAction::Move
                                                                                 : engine::TouchAction::Up;
                engine::Input::InjectTouch(action, glm::vec2(a.x, a.y), a.finger);
            } else if constexpr (std::is_same_v<T, StickCommand>) {
                Stick(command, a);
            } else if constexpr (std::is_same_v<T, KeyCommand>) {
                engine::KeyCode code{};
                if (engine::ParseKeyCode(a.key, code)) engine::Input::InjectKey(code, a.action == KeyAction::Down);
            } else if constexpr (std::is_same_v<T, MouseCommand>) {
                if (a.action == MouseAction::Move) {
                    engine::Input::InjectMouseMove(glm::vec2(a.x, a.y));
                } else {
                    const engine::MouseButton button = a.button == MouseButtonName::Left    ? engine::MouseButton::Left
                                                       : a.button == MouseButtonName::Right ? engine::MouseButton::Right
                                                                                            : engine::MouseButton::Middle;
                    engine::Input::InjectMouseButton(button, a.action == MouseAction::Down);
                }
            } else if constexpr (std::is_same_v<T, ChaseCommand>) {
                StartChase(command, a, now);
            } else if constexpr (std::is_same_v<T, AimCommand>) {
                // Replaces an earlier aim outright. The right stick first moves in FollowAim,
                // later in the same RunDue.
                mAim = Aim{.name = a.name, .line = command.line};
                engine::Log::Info(kTag, "aim {}", a.name);
            } else if constexpr (std::is_same_v<T, QuitCommand>) {
                engine::Log::Info(kTag, "quit");
                engine::Application::Quit();
            }
        },
        command.action);
}

void ScriptDriver::Stick(const ScriptCommand& command, const StickCommand& stick) {
    // A stick's own commands take it back from a chase or an aim.
    if (stick.side == StickSide::Left) mChase.reset();
    else mAim.reset();
    if (stick.release) Release(stick.side);
    else Hold(stick.side, glm::vec2(stick.dx, stick.dy), command.line);
}

// Lifts the finger where it last was, so the lift adds no movement. It does nothing when the
// finger is already up, which lets FollowChase call it on every frame it waits.
void ScriptDriver::Release(StickSide side) {
    StickFinger& finger = mSticks[side == StickSide::Left ? 0 : 1];
    if (!finger.down) return;
    engine::Input::InjectTouch(engine::TouchAction::Up, finger.last, side == StickSide::Left ? kLeftStickFinger
                                                                                             : kRightStickFinger);
    finger.down = false;
}

// Lands the finger on the stick's centre if it is up, then moves it to the drag. `drag` is in UI
// units from the landing point, not from the last position, so repeating the same drag holds the
// stick still.
void ScriptDriver::Hold(StickSide side, glm::vec2 drag, int line, bool quiet) {
    StickFinger& finger = mSticks[side == StickSide::Left ? 0 : 1];
    const int fingerId = side == StickSide::Left ? kLeftStickFinger : kRightStickFinger;
    if (!finger.down) {
        const std::string_view name = StickObjectName(side);
        engine::Ref<engine::GameObject> go = engine::GameObject::Find(name);
        const std::optional<glm::vec2> centre =
            go ? engine::UIAutomation::ScreenPointOf(*go) : std::optional<glm::vec2>{};
        // finger.down stays false here, so the next call looks for the stick again.
        if (!centre) {
            if (!quiet) engine::Log::Warning(kTag, "line {}: stick: no active object {}", line, name);
            return;
        }
        finger.down = true;
        finger.landing = *centre;
        finger.pixelsPerUnit = PixelsPerUnit(*go);
        engine::Input::InjectTouch(engine::TouchAction::Down, finger.landing, fingerId);
    }
    // With a landing at (200, 150), a drag of (60, 0) and 2 pixels a unit, the finger goes to
    // (320, 150).
    const glm::vec2 to = finger.landing + drag * finger.pixelsPerUnit;
    engine::Input::InjectTouch(engine::TouchAction::Move, to, fingerId);
    finger.last = to;
}

void ScriptDriver::StartChase(const ScriptCommand& command, const ChaseCommand& chase, double now) {
    // Starting from a fresh Chase clears the stuck and dodge state of an earlier one. A finger
    // already on the stick is not lifted.
    mChase = Chase{};
    mChase->name = chase.name;
    // `until` is on the clock of `now`: 5 seconds asked for at 12 ends the chase at 17. Infinity
    // never comes due.
    mChase->until = chase.seconds ? now + *chase.seconds : std::numeric_limits<double>::infinity();
    mChase->line = command.line;
    mChase->keep = chase.keep;
    if (chase.keep > 0) engine::Log::Info(kTag, "follow {} at {}", chase.name, chase.keep);
    else engine::Log::Info(kTag, "chase {}", chase.name);
}

// Needs mAim to be set. An empty mTanks counts as no tanks at all.
void ScriptDriver::FollowAim() {
    Aim& aim = *mAim;
    const std::vector<ShownTank> tanks = mTanks ? mTanks() : std::vector<ShownTank>{};
    const ShownTank* target = ChaseTarget(tanks, aim.name);
    const ShownTank* self = nullptr;
    for (const ShownTank& t : tanks) {
        if (t.local && t.active) self = &t;
    }
    if (!target || !self) {
        // Nothing to aim at: the gun keeps its last aim.
        if (!aim.lost) engine::Log::Info(kTag, "aim {}: no tank to aim at", aim.name);
        // Keeps the message above to one for each time the target is lost.
        aim.lost = true;
        return;
    }
    aim.lost = false;
    if (std::optional<glm::vec2> drag = ChaseDrag(self->pos, target->pos)) Hold(StickSide::Right, *drag, aim.line, true);
}

void ScriptDriver::FollowChase(double now) {
    Chase& chase = *mChase;
    if (now >= chase.until) {
        engine::Log::Info(kTag, "chase {} over", chase.name);
        // `chase` refers into mChase and is gone after this, so the log line comes first and
        // nothing below may use it.
        mChase.reset();
        Release(StickSide::Left);
        return;
    }
    const std::vector<ShownTank> tanks = mTanks ? mTanks() : std::vector<ShownTank>{};
    const ShownTank* target = ChaseTarget(tanks, chase.name);
    const ShownTank* self = nullptr;
    for (const ShownTank& t : tanks) {
        if (t.local && t.active) self = &t;
    }
    if (!target || !self) {
        // Dead, not yet in the battle, or nobody to chase: hands off until there is.
        if (!chase.lost) engine::Log::Info(kTag, "chase {}: no tank to chase", chase.name);
        chase.lost = true;
        // Forgetting the name makes the next target be logged again, even if it is the same tank.
        chase.target.clear();
        Release(StickSide::Left);
        return;
    }
    chase.lost = false;
    if (target->name != chase.target) {
        chase.target = target->name;
        engine::Log::Info(kTag, "chase {}: after {}", chase.name, chase.target);
    }
    const glm::vec2 at(self->pos.x, self->pos.z);
    const float apart = glm::length(glm::vec2(target->pos.x, target->pos.z) - at);
    if (chase.keep > 0) {
        // A follow: near enough, the tank waits; beyond the distance and a
        // half it drives again.
        if (apart <= chase.keep) chase.driving = false;
        else if (apart > chase.keep + 0.5f) chase.driving = true;
        // With a keep of 10 the tank stops at 10 or nearer and starts beyond 10.5. In between it
        // goes on as it was, so it does not flicker between the two at the edge.
        if (!chase.driving) {
            Release(StickSide::Left);
            // Drops the last recorded position, so that the time spent waiting is not taken for
            // being stuck once the tank drives again.
            chase.checked = false;
            return;
        }
    }
    if (now >= chase.checkAt) {
        if (now < chase.dodgeUntil) {
            // Dodging: no judgement until it is over.
        } else if (chase.checked && glm::length(at - chase.checkPos) < kStuckHeadway && apart > kContactDistance) {
            // Remembers how far apart the tanks were when the series began. Stuck at 12, the count
            // is cleared only by a check that finds them less than 11 apart.
            if (chase.stuckTries == 0) chase.stuckApart = apart;
            // Dodges in one series last 1.0, 1.5 and 2.0 seconds, then start again at 1.0.
            chase.dodgeUntil = now + DodgeSeconds(chase.stuckTries % kTriesASide);
            if (++chase.stuckTries % kTriesASide == 0) chase.dodgeSign = -chase.dodgeSign;
        } else if (apart < chase.stuckApart - 1.0f) {
            // Moving is not enough: only getting closer ends the series.
            chase.stuckTries = 0;
        }
        // The position is recorded during a dodge as well, so the first judgement after it looks
        // at recent movement and not at where the dodge began.
        chase.checked = true;
        chase.checkPos = at;
        chase.checkAt = now + kStuckCheckSeconds;
    }
    // On one spot the last direction holds.
    if (std::optional<glm::vec2> drag = ChaseDrag(self->pos, target->pos)) {
        // A quarter turn that keeps the length: (36, 48) becomes (-48, 36), and dodgeSign picks
        // the side.
        if (now < chase.dodgeUntil) *drag = glm::vec2(-drag->y, drag->x) * chase.dodgeSign;
        Hold(StickSide::Left, *drag, chase.line, chase.noStick);
        // Passed to Hold as `quiet` on the next frame, so a missing stick is warned about once and
        // not on each frame. Once the finger lands, a later loss is reported again.
        chase.noStick = !mSticks[0].down;
    }
}

}  // namespace app
