#include "battle/bullet_move.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/fx/audio_source.h"
#include "engine/fx/particle_system.h"
#include "engine/math/rotation.h"
#include "engine/physics/physics.h"
#include "rules/game_rules.h"
#include "world/arena_markers.h"
#include "world/link_timing.h"
#include "world/tank_actor_manager.h"

namespace battle {

namespace {
constexpr float kExplosionSeconds = 1.0f;
float gArenaSpan = BulletMove::kDefaultArenaSpan;
bool gExpiryLogged = false;
// Kept between frames, so the own shell's look-ups allocate nothing.
std::vector<engine::Ref<world::ITankActor>> gTanks;
std::vector<engine::Ref<engine::Collider>> gColliders;

glm::vec3 Forward(const engine::Transform& t) { return engine::Rotate(t.Rotation(), glm::vec3(1.0f, 0.0f, 0.0f)); }
}  // namespace

void BulletMove::SetArenaSpan(float span) {
    gArenaSpan = std::isfinite(span) && span > 0.0f ? span : kDefaultArenaSpan;
}

float BulletMove::ArenaSpan() { return gArenaSpan; }

void BulletMove::ResetStatics() {
    gArenaSpan = kDefaultArenaSpan;
    gExpiryLogged = false;
}

void BulletMove::Awake() { mCacheTrasform = engine::Ref<engine::Transform>(&GetTransform()); }

// Pooled bullets come back through here: each flight starts at zero.
void BulletMove::OnEnable() { mFlightTime = 0.0f; }

void BulletMove::EndFlight() {
    if (!gExpiryLogged) {
        gExpiryLogged = true;
        engine::Log::Warning("battle", "Bullet Expired|{}: not ended by the server within its flight", mBulletEntityHandle);
    }
    world::TankActorManager::RemoveBullet(engine::Ref<BulletMove>(this));
    engine::Object::Destroy(&GetGameObject());
}

void BulletMove::AddMoveInfo(BaseInfoPtr baseInfo) {
    if (baseInfo) mMoveList.push_back(std::move(baseInfo));
}

void BulletMove::StartOwnShot(int shot, glm::vec3 muzzle, float heading) {
    mOwnShot = shot;
    mOwnFlight = true;
    mSpeed = rules::kBulletSpeed;
    mFlightTime = 0.0f;
    mHeld = false;
    mHeldFor = 0.0f;
    mMoveList.clear();
    GetTransform().SetPosition(muzzle);
    GetTransform().SetRotation(engine::HeadingRotation(heading));
}

bool BulletMove::MeetsSomething(glm::vec3 at) const {
    constexpr float reach = rules::kTankRadius + rules::kBulletRadius;
    world::TankActorManager::GetAllTank(gTanks);
    for (const engine::Ref<world::ITankActor>& tank : gTanks) {
        if (!tank || tank->IsLocalPlayer() || !tank->GetGameObject().ActiveInHierarchy()) continue;
        const glm::vec3 p = tank->GetTransform().Position();
        const float dx = p.x - at.x, dz = p.z - at.z;
        if (dx * dx + dz * dz <= reach * reach) return true;
    }
    engine::Physics::OverlapSphereNonAlloc(at, rules::kBulletRadius, gColliders);
    for (const engine::Ref<engine::Collider>& c : gColliders) {
        if (!c) continue;
        const engine::GameObject& go = c->GetGameObject();
        // Tanks count where they are shown (above), not by their colliders.
        if (go.GetComponentInParent<world::ITankActor>() || go.GetComponent<world::SceneGround>() ||
            go.GetComponentInParent<world::IBullet>()) {
            continue;
        }
        return true;
    }
    return false;
}

void BulletMove::OwnShotStep(float dt) {
    engine::Transform& t = GetTransform();
    const bool announced = mBulletEntityHandle != 0;
    if (!mMoveList.empty()) {
        // Where the server has it now: its newest record, a downlink trip on.
        const GSProto::BulletBaseInfo& last = *mMoveList.back();
        const glm::vec3 heading = engine::Rotate(engine::HeadingRotation(last.rotation()), glm::vec3(1.0f, 0.0f, 0.0f));
        const glm::vec3 server = glm::vec3{last.pos().x(), last.pos().y(), last.pos().z()} +
                                 heading * last.speed() * (world::LinkTiming::RoundTrip() * 0.5f);
        mMoveList.clear();
        const glm::vec3 off = server - t.Position();
        // Held, it waits for a flight past where it stands; flying, it keeps
        // its own while the two agree.
        const bool parted = mHeld ? glm::dot(off, Forward(t)) > kOwnDriftUnits : glm::length(off) > kOwnDriftUnits;
        if (parted) {
            mHeld = false;
            mOwnFlight = false;  // the server's flight from now on
            t.SetPosition(server);
            t.SetRotation(engine::HeadingRotation(last.rotation()));
            mSpeed = last.speed();
            return;
        }
    }
    if (mHeld) {
        if (announced && (mHeldFor += dt) > kVerdictSeconds) {
            // No word: the server's flight from its next record on.
            mHeld = false;
            mOwnFlight = false;
        }
        return;
    }
    // On along its heading, stopping where it first meets something.
    const glm::vec3 forward = Forward(t);
    const float travel = mSpeed * std::max(dt, 0.0f);
    const int steps = std::max(1, static_cast<int>(std::ceil(travel / rules::kBulletRadius)));
    glm::vec3 at = t.Position();
    for (int s = 0; s < steps; ++s) {
        at += forward * (travel / static_cast<float>(steps));
        if (MeetsSomething(at)) {
            mHeld = true;
            mHeldFor = 0.0f;
            break;
        }
    }
    t.SetPosition(at);
}

void BulletMove::Update() {
    mFlightTime += engine::Time::DeltaTime();
    if (mOwnFlight && mBulletEntityHandle == 0) {
        // Never announced: it goes without a word once its flight is over.
        if (mFlightTime > static_cast<float>(rules::kBulletLifetime)) {
            engine::Object::Destroy(&GetGameObject());
            return;
        }
        OwnShotStep(engine::Time::DeltaTime());
        return;
    }
    if (mFlightTime > gArenaSpan / std::max(std::fabs(mSpeed), kMinFlightSpeed)) {
        EndFlight();
        return;
    }
    if (mOwnFlight) {
        OwnShotStep(engine::Time::DeltaTime());
        return;
    }
    engine::Transform& t = GetTransform();
    if (!mMoveList.empty()) {
        // Only the newest record counts; older ones of the same frame are stale.
        const GSProto::BulletBaseInfo& last = *mMoveList.back();
        mSpeed = last.speed();
        t.SetRotation(engine::HeadingRotation(last.rotation()));
        // An own shell left to the server's flight goes on being shown where
        // the player's own shells fly: a downlink trip ahead of the record.
        const float lead = mOwnShot != 0 ? world::LinkTiming::RoundTrip() * 0.5f : 0.0f;
        t.SetPosition(glm::vec3{last.pos().x(), last.pos().y(), last.pos().z()} + Forward(t) * (mSpeed * lead));
        mMoveList.clear();
        return;
    }
    t.SetPosition(t.Position() + Forward(t) * engine::Time::DeltaTime() * mSpeed);
}

void BulletMove::HitTarget(const engine::Ref<world::ITankActor>& /*target*/) {
    world::TankActorManager::RemoveBullet(engine::Ref<BulletMove>(this));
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
