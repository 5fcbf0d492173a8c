#include "battle/bullet_move.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/fx/audio_source.h"
#include "engine/fx/particle_system.h"
#include "engine/math/rotation.h"
#include "framework/vk_object_pool_manager.h"
#include "world/tank_actor_manager.h"

namespace battle {

namespace {
constexpr float kExplosionSeconds = 1.0f;
constexpr int kExplosionPoolSize = 4;
float gArenaSpan = BulletMove::kDefaultArenaSpan;
bool gExpiryLogged = false;
}  // namespace

void BulletMove::SetArenaSpan(float span) {
    gArenaSpan = std::isfinite(span) && span > 0.0f ? span : kDefaultArenaSpan;
}

float BulletMove::ArenaSpan() { return gArenaSpan; }

void BulletMove::ResetStatics() {
    gArenaSpan = kDefaultArenaSpan;
    gExpiryLogged = false;
}

void BulletMove::Awake() {
    mCacheTrasform = engine::Ref<engine::Transform>(&GetTransform());
    // Explosions ready before the first hit (the first shell makes them).
    if (mBomb) framework::VkObjectPoolManager::CreateObjectPool(mBomb, kExplosionPoolSize, false);
}

// Pooled bullets come back through here: each flight starts afresh.
void BulletMove::OnEnable() {
    mFlightTime = 0.0f;
    mSpeed = 0.0f;
    mMoveList.clear();
}

void BulletMove::EndFlight() {
    if (!gExpiryLogged) {
        gExpiryLogged = true;
        engine::Log::Warning("battle", "Bullet Expired|{}: not ended by the server within its flight", mBulletEntityHandle);
    }
    world::TankActorManager::RemoveBullet(engine::Ref<BulletMove>(this));
    framework::VkObjectPoolManager::ReleaseObject(engine::Ref<engine::GameObject>(&GetGameObject()));
}

void BulletMove::AddMoveInfo(BaseInfoPtr baseInfo) {
    if (baseInfo) mMoveList.push_back(std::move(baseInfo));
}

void BulletMove::Update() {
    mFlightTime += engine::Time::DeltaTime();
    if (mFlightTime > gArenaSpan / std::max(std::fabs(mSpeed), kMinFlightSpeed)) {
        EndFlight();
        return;
    }
    engine::Transform& t = GetTransform();
    if (!mMoveList.empty()) {
        // Only the newest record counts; older ones of the same frame are stale.
        const GSProto::BulletBaseInfo& last = *mMoveList.back();
        mSpeed = last.speed();
        t.SetPosition({last.pos().x(), last.pos().y(), last.pos().z()});
        t.SetRotation(engine::HeadingRotation(last.rotation()));
        mMoveList.clear();
        return;
    }
    const glm::vec3 forward = engine::Rotate(t.Rotation(), glm::vec3(1.0f, 0.0f, 0.0f));
    t.SetPosition(t.Position() + forward * engine::Time::DeltaTime() * mSpeed);
}

void BulletMove::HitTarget(const engine::Ref<world::ITankActor>& /*target*/) {
    world::TankActorManager::RemoveBullet(engine::Ref<BulletMove>(this));
    if (mBomb) {
        if (engine::Ref<engine::GameObject> boom = framework::VkObjectPoolManager::AquireObject(mBomb)) {
            boom->GetTransform().SetPosition(GetTransform().Position());
            if (engine::Ref<engine::ParticleSystem> ps = boom->GetComponent<engine::ParticleSystem>()) {
                engine::AudioSource::PlayNonPositional(mBulletBomb, 1.0f);
                ps->Play();
                framework::VkObjectPoolManager::ReleaseObject(boom, kExplosionSeconds);
            }
        }
    }
    framework::VkObjectPoolManager::ReleaseObject(engine::Ref<engine::GameObject>(&GetGameObject()));
}

void BulletMove::OnDestroy() {
    mCacheTrasform.Reset();
    mBomb.reset();
    mBulletBomb.reset();
}

}  // namespace battle
