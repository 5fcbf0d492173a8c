#pragma once

// A battle HUD that shows nothing, for runs of the battle without the real
// screen; a test's recording HUD builds on it.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "world/i_battle_hud.h"

namespace testsupport {

class NullBattleHud : public engine::Behaviour, public world::IBattleHud {
public:
    engine::Ref<engine::Camera> mOverlay;

    void AddPlayInfo(const world::RankItemPtr&) override {}
    void OpenResult(const world::RankItemPtr&) override {}
    void StartTime(int) override {}
    void OpenRePlay(int) override {}
    void CloseRePlay() override {}
    void CloseBullet() override {}
    void SetBulletCount(int, int) override {}
    // A bare object named "HeadName <name>", so the tank has a tag to move.
    engine::Ref<engine::GameObject> CreateHeadName(const glm::vec3& pos, const std::string& name) override;
    engine::Ref<engine::Camera> GetOverlayCamera() override { return mOverlay; }
};

// A HUD of type Hud on "UIBattle", with an orthographic overlay camera on
// "UICamera", registered as the battle's HUD.
template <typename Hud = NullBattleHud>
engine::Ref<Hud> InstallBattleHud() {
    auto hud = engine::GameObject::Create("UIBattle")->AddComponent<Hud>();
    hud->mOverlay = engine::GameObject::Create("UICamera")->AddComponent<engine::Camera>();
    hud->mOverlay->SetOrthographic(true);
    world::BattleHud::Register(hud, hud.Get());
    return hud;
}

}  // namespace testsupport
