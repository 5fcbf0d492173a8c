#include "hud/ui_desktop_input.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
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

    const bool blocked = mHud->ModalOpen();
    glm::vec2 keys{0.0f};
    if (!TypingInField() && !blocked) keys = {Input::GetAxisRaw("Horizontal"), Input::GetAxisRaw("Vertical")};
    if (keys.x != 0.0f || keys.y != 0.0f) {
        mHud->HandleLeftJoystickMove(glm::normalize(keys));
        mKeyDriving = true;
    } else if (mKeyDriving) {
        mHud->HandleLeftJoystickEnd();
        mKeyDriving = false;
    }

    if (blocked) {
        // An aim the panel cut short ends without a shot.
        mMouseAiming = false;
        mClickPending = false;
        return;
    }
    if (Input::GetMouseButtonDown(MouseButton::Right)) mMouseAiming = true;
    if (mMouseAiming && (Input::GetMouseButton(MouseButton::Right) || Input::GetMouseButtonUp(MouseButton::Right))) {
        if (const std::optional<glm::vec2> aim = AimAt(Input::MousePosition())) mHud->HandleRightJoystickMove(*aim);
    }
    if (mMouseAiming && Input::GetMouseButtonUp(MouseButton::Right)) {
        mMouseAiming = false;
        mHud->HandleRightJoystickEnd();
    }
    LeftButton();
    if (!TypingInField() && Input::GetKeyDown(KeyCode::Space)) mHud->HandleRightJoystickEnd();
}

bool UIDesktopInput::OnStick(const engine::Ref<engine::GameObject>& go, const engine::Ref<engine::Component>& stick) const {
    if (!go || !stick) return false;
    for (const engine::Transform* t = &go->GetTransform(); t; t = t->Parent()) {
        if (&t->GetGameObject() == &stick->GetGameObject()) return true;
    }
    return false;
}

void UIDesktopInput::LeftButton() {
    using engine::Input;
    using engine::MouseButton;
    const glm::vec2 pointer = Input::MousePosition();
    if (Input::GetMouseButtonDown(MouseButton::Left)) {
        mClickPending = false;
        // The UI camera has taken this press already: what it went down on
        // says what the press is.
        const engine::Ref<engine::GameObject> hit = engine::UICamera::Raycast(pointer);
        const std::optional<glm::vec2> aim = AimAt(pointer);
        if (!hit) {
            if (aim) mHud->HandleRightJoystickMove(*aim);
            mHud->HandleRightJoystickEnd();
        } else if (OnStick(hit, mHud->mRightJoystick)) {
            // The stick fires on its own release; a tap fires along this aim.
            if (aim) mHud->HandleRightJoystickMove(*aim);
        } else if (OnStick(hit, mHud->mLeftJoystick)) {
            mClickPending = true;
            mPressedAt = pointer;
        }
        return;
    }
    if (!mClickPending || !Input::GetMouseButtonUp(MouseButton::Left)) return;
    mClickPending = false;
    engine::Ref<engine::UICamera> ui = engine::UICamera::ForObject(GetGameObject());
    const float threshold = ui ? ui->MouseClickThreshold() : 10.0f;
    if (glm::length(pointer - mPressedAt) > threshold) return;  // a drive with the stick
    if (const std::optional<glm::vec2> aim = AimAt(pointer)) mHud->HandleRightJoystickMove(*aim);
    mHud->HandleRightJoystickEnd();
}

void UIDesktopInput::OnDisable() {
    // A drive the keys started must not outlive them.
    if (mKeyDriving && mHud) mHud->HandleLeftJoystickEnd();
    mKeyDriving = false;
    mMouseAiming = false;
    mClickPending = false;
}

}  // namespace hud
