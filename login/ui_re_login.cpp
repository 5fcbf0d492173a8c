#include "login/ui_re_login.h"

#include "battle/tank_actor_manager.h"
#include "engine/core/scene_manager.h"
#include "login/login_manager.h"

namespace login {

void UIReLogin::OnReLoginEvent() {
    // Empties what the actor registry holds of this battle; the login
    // controller and its connection stay.
    battle::TankActorManager::Clear();
    engine::SceneManager::LoadScene("UILogin");
}

}  // namespace login
