#include "app/script_driver.h"

#include <fmt/format.h>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "engine/ui/ui_automation.h"
#include "engine/ui/ui_root.h"

namespace app {

namespace {

constexpr const char* kTag = "script";

std::string_view StickObjectName(StickSide side) { return side == StickSide::Left ? "LeftStick" : "RightStick"; }

float PixelsPerUnit(const engine::GameObject& go) {
    engine::Ref<engine::UIRoot> root = go.GetComponentInParent<engine::UIRoot>();
    if (!root) return 1.0f;
    const float unitsPerPixel = root->PixelSizeAdjustment();
    return unitsPerPixel > 0 ? 1.0f / unitsPerPixel : 1.0f;
}

}  // namespace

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

void ScriptDriver::RunDue(double now) {
    for (const ScriptCommand& c : mPlayer.TakeDue(now)) Execute(c);
}

void ScriptDriver::Execute(const ScriptCommand& command) {
    std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, ClickCommand>) {
                std::string why;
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
            } else if constexpr (std::is_same_v<T, QuitCommand>) {
                engine::Log::Info(kTag, "quit");
                engine::Application::Quit();
            }
        },
        command.action);
}

void ScriptDriver::Stick(const ScriptCommand& command, const StickCommand& stick) {
    StickFinger& finger = mSticks[stick.side == StickSide::Left ? 0 : 1];
    const int fingerId = stick.side == StickSide::Left ? kLeftStickFinger : kRightStickFinger;
    if (stick.release) {
        if (finger.down) {
            engine::Input::InjectTouch(engine::TouchAction::Up, finger.last, fingerId);
            finger.down = false;
        }
        return;
    }
    if (!finger.down) {
        const std::string_view name = StickObjectName(stick.side);
        engine::Ref<engine::GameObject> go = engine::GameObject::Find(name);
        const std::optional<glm::vec2> centre =
            go ? engine::UIAutomation::ScreenPointOf(*go) : std::optional<glm::vec2>{};
        if (!centre) {
            engine::Log::Warning(kTag, "line {}: stick: no active object {}", command.line, name);
            return;
        }
        finger.down = true;
        finger.landing = *centre;
        finger.pixelsPerUnit = PixelsPerUnit(*go);
        engine::Input::InjectTouch(engine::TouchAction::Down, finger.landing, fingerId);
    }
    const glm::vec2 to = finger.landing + glm::vec2(stick.dx, stick.dy) * finger.pixelsPerUnit;
    engine::Input::InjectTouch(engine::TouchAction::Move, to, fingerId);
    finger.last = to;
}

}  // namespace app
