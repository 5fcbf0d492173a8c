#pragma once

// Keyboard and mouse for a desktop player, fed through the HUD's stick
// handlers so that moves, prediction and the wire are those of the touch
// sticks:
// - W A S D and the arrow keys drive, as the left stick pushed the way the
//   keys point; letting go of them all ends the drive as lifting the
//   finger does;
// - while the right mouse button is held, the mouse aims from the own tank
//   to the ground under the pointer, as the right stick held that way; it
//   fires when the button is let go;
// - Space fires along the current aim.
// Keys typed into a focused text field do not drive.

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
    bool mKeyDriving = false;
};

}  // namespace hud
