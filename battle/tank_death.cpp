// Death and revive of a tank, and the death camera that takes over the
// local player's view while the local tank is gone.

#include "battle/record_check.h"
#include "battle/tank_actor.h"
#include "engine/core/game_object.h"
#include "engine/fx/audio_source.h"
#include "engine/fx/particle_system.h"
#include "framework/deferred_runner.h"
#include "world/i_battle_hud.h"
#include "world/i_tank_movement.h"

namespace battle {

namespace {
constexpr float kReviveWaitSeconds = 1.0f;
}

void TankActor::Death(int iTime, int /*iHandle*/) {
    const glm::vec3 at = GetTransform().Position();
    if (mDeath) {
        if (engine::Ref<engine::GameObject> boom = engine::Object::Instantiate(mDeath)) {
            boom->GetTransform().SetPosition(at);
            if (engine::Ref<engine::ParticleSystem> ps = boom->GetComponent<engine::ParticleSystem>()) {
                engine::AudioSource::PlayNonPositional(mDeathClip, 1.0f);
                ps->Play();
                engine::Object::Destroy(boom, ps->Duration());
            }
        }
    }
    // A shot not sent by now would go out with the first move after revive.
    if (engine::Ref<world::ITankMovement> mv = Movement()) mv->DropShot();
    GetGameObject().SetActive(false);
    if (mHeadName) mHeadName->SetActive(false);

    if (!mLocalPlayer) return;
    if (world::IBattleHud* hud = world::BattleHud::Current()) hud->CloseBullet();
    ShowDeathCamera(true);
    // The tank's own object is inactive now and cannot host the routine.
    framework::DeferredRunner::StartDeferred(WaitTime(kReviveWaitSeconds, iTime));
}

void TankActor::ShowDeathCamera(bool isOpen) {
    engine::Ref<engine::GameObject> dc = engine::GameObject::Find(kDeathCameraName);
    if (!dc) return;
    dc->GetTransform().SetPosition(GetTransform().Position());
    mDeathCamera = dc->GetComponentInChildren<engine::Camera>(engine::FindInactive::Include);
    if (mDeathCamera) mDeathCamera->SetEnabled(isOpen);
}

void TankActor::ReLive(const world::MessagePtr& msg) {
    if (!msg || !msg->has_screlive() || !msg->screlive().has_playerinfo()) return;
    const GSProto::PlayerBase& p = msg->screlive().playerinfo();
    if (!IsValid(p)) {
        RefuseRecord("PlayerBase");
        return;
    }
    if (mLocalPlayer) {
        ShowDeathCamera(false);
        if (world::IBattleHud* hud = world::BattleHud::Current()) hud->CloseRePlay();
    }
    GetGameObject().SetActive(true);
    Place(p.pos(), p.rotation(), p.shootrotation());
    engine::AudioSource::PlayNonPositional(mReliveClip, 1.0f);
    if (engine::Ref<world::ITankMovement> mv = Movement()) {
        mv->onSelfDeath();
        mv->PlayBornEffect();
    }
}

}  // namespace battle
