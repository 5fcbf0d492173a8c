#include "hud/ui_battle_menu.h"

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/input/input.h"
#include "hud/ui_battle.h"
#include "hud/ui_result.h"
#include "world/tank_actor_manager.h"

namespace hud {

void UIBattleMenu::Open() {
    if (!mPanel || (mHud && mHud->MatchOver())) return;
    mPanel->SetActive(true);
    // What the sticks or keys held now must not go on driving under it.
    if (mHud) mHud->ReleaseInput();
}

void UIBattleMenu::Close() {
    if (mPanel) mPanel->SetActive(false);
}

bool UIBattleMenu::IsOpen() const { return mPanel && mPanel->ActiveInHierarchy(); }

void UIBattleMenu::OnLeave() {
    Close();
    world::TankActorManager::Clear();
    engine::SceneManager::LoadScene(UIResult::kLoginScene, engine::LoadSceneMode::Single);
}

void UIBattleMenu::Update() {
    if (IsOpen()) {
        // The result arriving closes the menu: the result leads out now.
        if (mHud && mHud->MatchOver()) Close();
        return;
    }
    // Open, Esc is the back button's (its shortcut); closed, it opens the
    // menu, unless another panel is in front (the re-login panel).
    if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
    if (!mHud || mHud->MatchOver() || mHud->ModalOpen()) return;
    if (engine::Input::TakeKeyDown(engine::KeyCode::Escape)) Open();
}

void UIBattleMenu::OnDestroy() {
    mPanel.Reset();
    mHud.Reset();
}

}  // namespace hud
