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
#include "engine/physics/physics.h"
#include "rules/game_rules.h"
#include "rules/shell_rule.h"
#include "world/arena_markers.h"
#include "world/link_timing.h"
#include "world/tank_actor_manager.h"

namespace battle {

namespace {
constexpr float kExplosionSeconds = 1.0f;
constexpr int kExplosionPoolSize = 4;
float gArenaSpan = BulletMove::kDefaultArenaSpan;
bool gExpiryLogged = false;
// Kept between frames, so the own shell's look-ups allocate nothing.
std::vector<engine::Ref<world::ITankActor>> gTanks;
std::vector<engine::Ref<engine::Collider>> gColliders;

glm::vec3 Forward(const engine::Transform& t) { return engine::Rotate(t.Rotation(), glm::vec3(1.0f, 0.0f, 0.0f)); }
}  // namespace

void BulletMove::SetArenaSpan(float span) {
    // A span that is NaN, infinite, zero or negative would break the flight limit in Update, so
    // the default takes its place.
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
    mBulletEntityHandle = 0;
    mOwnShot = 0;
    mOwnFlight = false;
    mHeld = mAhead = mHeldOnce = false;
    mHeldFor = 0.0f;
    mLookBack = 0.0f;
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
    // Null records are dropped here because Update dereferences the newest one without a test.
    if (baseInfo) mMoveList.push_back(std::move(baseInfo));
}

void BulletMove::StartOwnShot(int shot, glm::vec3 muzzle, float heading) {
    mOwnShot = shot;
    mOwnFlight = true;
    mSpeed = rules::kBulletSpeed;
    mFlightTime = 0.0f;
    mHeld = false;
    mHeldFor = 0.0f;
    mMuzzle = muzzle;
    mHeading = heading;
    mDistance = 0.0f;
    mNextSample = 1;
    mMoveList.clear();
    GetTransform().SetPosition(muzzle);
    GetTransform().SetRotation(engine::HeadingRotation(heading));
}

bool BulletMove::MeetsSomething(glm::vec3 at) const {
    constexpr float reach = rules::kTankRadius + rules::kBulletRadius;
    world::TankActorManager::GetAllTank(gTanks);
    for (const engine::Ref<world::ITankActor>& tank : gTanks) {
        // An own shell meets the others' tanks; another's shell only this player's.
        if (!tank || tank->IsLocalPlayer() == (mOwnShot != 0) || !tank->GetGameObject().ActiveInHierarchy()) continue;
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
        // The server's newest record, where its shell was when it was sent:
        // along this shell's line, or off it.
        const GSProto::BulletBaseInfo& last = *mMoveList.back();
        const glm::vec3 line = rules::HeadingDirection(mHeading);
        const glm::vec3 d = glm::vec3{last.pos().x(), last.pos().y(), last.pos().z()} - mMuzzle;
        const float along = d.x * line.x + d.z * line.z;
        const float off = std::fabs(d.x * line.z - d.z * line.x);
        const float turn = std::fabs(std::remainder(last.rotation() - mHeading, 2.0f * engine::kPi));
        // Flying, it keeps its own flight while the server's runs along the
        // same line; held, it waits until the server's has gone past it.
        const bool parted = off > kOwnDriftUnits || !(turn <= kOwnTurn) || (mHeld && along > mDistance + kOwnDriftUnits);
        if (parted) {
            mHeld = false;
            mOwnFlight = false;  // the server's flight from this record on
            return;
        }
        mMoveList.clear();
    }
    if (mHeld) {
        if (announced && (mHeldFor += dt) > kVerdictSeconds) {
            // No word: the server's flight from its next record on.
            mHeld = false;
            mOwnFlight = false;
        }
        return;
    }
    // On along its line, stopping at the first of its points where it meets something.
    const float until = mDistance + mSpeed * std::max(dt, 0.0f);
    for (; rules::ShellSampleDistance(mNextSample) <= until; ++mNextSample) {
        const float distance = rules::ShellSampleDistance(mNextSample);
        if (MeetsSomething(rules::ShellPoint(mMuzzle, mHeading, distance))) {
            mHeld = true;
            mHeldFor = 0.0f;
            mDistance = distance;
            t.SetPosition(rules::ShellPoint(mMuzzle, mHeading, distance));
            return;
        }
    }
    mDistance = until;
    t.SetPosition(rules::ShellPoint(mMuzzle, mHeading, until));
}

void BulletMove::Update() {
    mFlightTime += engine::Time::DeltaTime();
    if (mOwnFlight && mBulletEntityHandle == 0) {
        // Never announced: it goes without a word once its flight is over.
        if (mFlightTime > static_cast<float>(rules::kBulletLifetime)) {
            framework::VkObjectPoolManager::ReleaseObject(engine::Ref<engine::GameObject>(&GetGameObject()));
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
        if (mOwnFlight) return;
    }
    engine::Transform& t = GetTransform();
    if (mHeld && (mHeldFor += engine::Time::DeltaTime()) > kVerdictSeconds) mHeld = false;  // no word: on with the server's
    if (!mMoveList.empty()) {
        // Only the newest record counts; older ones of the same frame are stale.
        // Held here: clearing the list may let go of the message it lies in.
        const BaseInfoPtr newest = mMoveList.back();
        const GSProto::BulletBaseInfo& last = *newest;
        const glm::vec3 record{last.pos().x(), last.pos().y(), last.pos().z()};
        mMoveList.clear();
        if (mHeld) {
            // Held where it met this player's tank: until the server's shell has gone past.
            const glm::vec3 d = record - t.Position();
            const glm::vec3 line = rules::HeadingDirection(last.rotation());
            if (d.x * line.x + d.z * line.z <= kOwnDriftUnits) return;
            mHeld = false;
        }
        mSpeed = last.speed();
        t.SetRotation(engine::HeadingRotation(last.rotation()));
        // An own shell left to the server's flight goes on being shown where
        // the player's own shells fly: a downlink trip ahead of the record.
        // Another's is shown where it meets the tanks as the server judges
        // it: as far ahead as the server looks back for them, and the
        // record's downlink trip.
        float lead = world::LinkTiming::RoundTrip() * 0.5f;
        const bool wasAhead = mAhead;
        if (mOwnShot == 0) {
            constexpr float most = static_cast<float>(rules::kMaxShotLagSeconds);
            const float back = std::isfinite(last.viewdelay()) ? std::clamp(last.viewdelay(), 0.0f, most) : 0.0f;
            if (back > 0.0f) {
                mAhead = true;
                mLookBack = back;
            }
            lead = mAhead ? lead + mLookBack : 0.0f;
        }
        // Met nothing up to where it is shown: on from there.
        FlyTo(wasAhead ? t.Position() : record, record + Forward(t) * (mSpeed * lead));
        return;
    }
    if (!mHeld) FlyTo(t.Position(), t.Position() + Forward(t) * engine::Time::DeltaTime() * mSpeed);
}

void BulletMove::FlyTo(glm::vec3 from, glm::vec3 to) {
    engine::Transform& t = GetTransform();
    // Shown ahead of the server, another's shell stops where it meets this
    // player's tank or an obstacle (once), there to wait for the server's word.
    if (mAhead && !mHeldOnce) {
        const glm::vec3 d = to - from;
        const float length = std::sqrt(d.x * d.x + d.z * d.z);
        const int samples = static_cast<int>(std::ceil(std::min(length, gArenaSpan) / rules::kShellSampleSpacing));
        for (int i = 1; i <= samples; ++i) {
            const glm::vec3 at = i == samples ? to : from + d * (static_cast<float>(i) * rules::kShellSampleSpacing / length);
            if (MeetsSomething(at)) {
                mHeld = mHeldOnce = true;
                mHeldFor = 0.0f;
                t.SetPosition(at);
                return;
            }
        }
    }
    t.SetPosition(to);
}

void BulletMove::HitTarget(const engine::Ref<world::ITankActor>& target) {
    world::TankActorManager::RemoveBullet(engine::Ref<BulletMove>(this));
    glm::vec3 at = GetTransform().Position();
    if (mAhead && !mHeld && target) {
        // Shown ahead, another's shell may have flown past the tank it hit: it bursts beside it.
        const glm::vec3 line = Forward(GetTransform());
        const glm::vec3 tank = target->GetTransform().Position();
        const float past = (at.x - tank.x) * line.x + (at.z - tank.z) * line.z;
        if (past > 0.0f) at -= line * past;
    }
    if (mBomb) {
        if (engine::Ref<engine::GameObject> boom = framework::VkObjectPoolManager::AquireObject(mBomb)) {
            boom->GetTransform().SetPosition(at);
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
