#include "battle/bullet_move.h"

#include "battle/tank_actor_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/fx/audio_source.h"
#include "engine/fx/particle_system.h"
#include "engine/math/rotation.h"

namespace battle {

namespace {
constexpr float kExplosionSeconds = 1.0f;
}

void BulletMove::Awake() { mCacheTrasform = engine::Ref<engine::Transform>(&GetTransform()); }

void BulletMove::AddMoveInfo(BaseInfoPtr baseInfo) {
    if (baseInfo) mMoveList.push_back(std::move(baseInfo));
}

void BulletMove::Update() {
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

void BulletMove::HitTarget(const engine::Ref<TankActor>& /*target*/) {
    TankActorManager::RemoveBullet(engine::Ref<BulletMove>(this));
    if (mBomb) {
        if (engine::Ref<engine::GameObject> boom = engine::Object::Instantiate(mBomb)) {
            boom->GetTransform().SetPosition(GetTransform().Position());
            if (engine::Ref<engine::ParticleSystem> ps = boom->GetComponent<engine::ParticleSystem>()) {
                engine::AudioSource::PlayNonPositional(mBulletBomb, 1.0f);
                ps->Play();
                engine::Object::Destroy(boom, kExplosionSeconds);
            }
        }
    }
    engine::Object::Destroy(&GetGameObject());
}

void BulletMove::OnDestroy() {
    mCacheTrasform.Reset();
    mBomb.reset();
    mBulletBomb.reset();
}

}  // namespace battle
