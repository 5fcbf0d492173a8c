#pragma once

// Keyboard and mouse for a desktop player, fed through the HUD's stick
// handlers so that moves, prediction and the wire are those of the touch
// sticks:
// - W A S D and the arrow keys drive, as the left stick pushed the way the
//   keys point; letting go of them all ends the drive as lifting the
//   finger does;
// - while the right mouse button is held, the mouse aims from the own tank
//   to the ground under the pointer, as the right stick held that way (the
//   turret follows and the aim line shows); it fires when the button is
//   let go;
// - the left button fires at the ground under the pointer: at once on open
//   ground; on a stick's touch area only when it clicks (a drag there is
//   the stick's), on the aiming stick through the stick's own tap;
// - Space fires along the current aim.
// Keys typed into a focused text field do not drive; while a panel takes
// the input (the menu, the result, the re-login panel) nothing drives,
// aims or fires.

#include <glm/vec2.hpp>

#include <optional>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace hud {

class UIBattle;

class UIDesktopInput : public engine::Behaviour {
public:
    engine::Ref<UIBattle> mHud;

    // The stick direction that aims from the own tank at the ground under
    // the screen point `pointer`, through the camera that draws the battle;
    // empty when the pointer sits on the tank or there is no local tank or
    // camera.
    static std::optional<glm::vec2> AimAt(glm::vec2 pointer);

protected:
    void Update() override;
    void OnDisable() override;

private:
    void LeftButton();
    // Whether `go` is (under) the object of a HUD stick component.
    bool OnStick(const engine::Ref<engine::GameObject>& go, const engine::Ref<engine::Component>& stick) const;

    bool mKeyDriving = false;
    bool mMouseAiming = false;
    // A left press on the driving stick's area that fires if it clicks.
    bool mClickPending = false;
    glm::vec2 mPressedAt{0.0f};
};

}  // namespace hud
