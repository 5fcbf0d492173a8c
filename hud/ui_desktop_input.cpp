#include "hud/ui_desktop_input.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_input.h"
#include "hud/ui_battle.h"
#include "world/i_tank_actor.h"
#include "world/tank_actor_manager.h"

namespace hud {

namespace {

// Below this many world units between tank and pointer the aim keeps its
// direction rather than spin on noise.
constexpr float kDeadZone = 0.05f;

bool TypingInField() {
    engine::Ref<engine::GameObject> selected = engine::UICamera::SelectedObject();
    if (!selected) return false;
    engine::Ref<engine::UIInput> field = selected->GetComponent<engine::UIInput>();
    return field && field->IsSelected();
}

}  // namespace

std::optional<glm::vec2> UIDesktopInput::AimAt(glm::vec2 pointer) {
    engine::Ref<world::ITankActor> local = world::TankActorManager::GetLocalPlayer();
    engine::Ref<engine::Camera> camera = world::BattleViewCamera();
    if (!local || !camera) return std::nullopt;
    const glm::vec3 tank = local->GetTransform().Position();
    // The pointer's ray through the camera, met with the tank's ground plane.
    const glm::vec3 a = camera->ScreenToWorldPoint({pointer.x, pointer.y, 1.0f});
    const glm::vec3 b = camera->ScreenToWorldPoint({pointer.x, pointer.y, 2.0f});
    const glm::vec3 ray = b - a;
    glm::vec2 d{0.0f};
    if (std::abs(ray.y) > 1e-6f && (tank.y - a.y) / ray.y > 0.0f) {
        const glm::vec3 hit = a + ray * ((tank.y - a.y) / ray.y);
        d = {hit.x - tank.x, hit.z - tank.z};
    } else {
        // Looking level or up: the screen offset is the best guess.
        const glm::vec3 s = camera->WorldToScreenPoint(tank);
        d = {pointer.x - s.x, pointer.y - s.y};
    }
    // A stick's x is world X and its y world Z.
    const float length = glm::length(d);
    if (!std::isfinite(length) || length < kDeadZone) return std::nullopt;
    return d / length;
}

void UIDesktopInput::Update() {
    if (!mHud) return;
    using engine::Input;
    using engine::KeyCode;
    using engine::MouseButton;

    glm::vec2 keys{0.0f};
    if (!TypingInField()) keys = {Input::GetAxisRaw("Horizontal"), Input::GetAxisRaw("Vertical")};
    if (keys.x != 0.0f || keys.y != 0.0f) {
        mHud->HandleLeftJoystickMove(glm::normalize(keys));
        mKeyDriving = true;
    } else if (mKeyDriving) {
        mHud->HandleLeftJoystickEnd();
        mKeyDriving = false;
    }

    if (Input::GetMouseButton(MouseButton::Right) || Input::GetMouseButtonUp(MouseButton::Right)) {
        if (const std::optional<glm::vec2> aim = AimAt(Input::MousePosition())) mHud->HandleRightJoystickMove(*aim);
    }
    if (Input::GetMouseButtonUp(MouseButton::Right)) mHud->HandleRightJoystickEnd();
    if (!TypingInField() && Input::GetKeyDown(KeyCode::Space)) mHud->HandleRightJoystickEnd();
}

void UIDesktopInput::OnDisable() {
    // A drive the keys started must not outlive them.
    if (mKeyDriving && mHud) mHud->HandleLeftJoystickEnd();
    mKeyDriving = false;
}

}  // namespace hud
