/*
 * Answers a head name request with a bare object, ignoring the position.
 */
#include "tests/support/null_battle_hud.h"

namespace testsupport {

engine::Ref<engine::GameObject> NullBattleHud::CreateHeadName(const glm::vec3&, const std::string& name) {
    return engine::GameObject::Create("HeadName " + name);
}

}  // namespace testsupport
