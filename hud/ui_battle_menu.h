#pragma once

// The small menu Esc opens during a match: back to the match, or leave it
// for the login screen. It dims the battle and takes the input while open;
// the match goes on behind it (the server does not pause). Once the match
// is over, Esc does nothing here: the result panel leads out.

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace hud {

class UIBattle;

class UIBattleMenu : public engine::Behaviour {
public:
    static constexpr const char* kBackButton = "MenuBackButton";
    static constexpr const char* kLeaveButton = "MenuLeaveButton";

    // Scene data: the panel (with its dim), hidden until opened.
    engine::Ref<engine::GameObject> mPanel;
    engine::Ref<UIBattle> mHud;

    void Open();
    void Close();
    bool IsOpen() const;
    // Bound to the two buttons.
    void OnBack() { Close(); }
    // Leaves the battle as the result's confirm button does.
    void OnLeave();

protected:
    void Update() override;
    void OnDestroy() override;
};

}  // namespace hud
