#include "login/ui_re_login.h"

#include "engine/core/scene_manager.h"
#include "login/login_manager.h"
#include "world/tank_actor_manager.h"

namespace login {

void UIReLogin::OnReLoginEvent() {
    // Empties what the actor registry holds of this battle; the login
    // controller and its connection stay.
    world::TankActorManager::Clear();
    engine::SceneManager::LoadScene("UILogin");
}

}  // namespace login
