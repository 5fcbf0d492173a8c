/*
 * Switches off spawn and bullet marker objects as they wake, and adds the loader's scene unless
 * its name is empty.
 */
#include "world/arena_markers.h"

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"

namespace world {

void ScenePlayerStart::Awake() { GetGameObject().SetActive(false); }

void SceneBullet::Awake() { GetGameObject().SetActive(false); }

void SceneLoader::Start() {
    if (!mSceneName.empty()) engine::SceneManager::LoadScene(mSceneName, engine::LoadSceneMode::Additive);
}

}  // namespace world
