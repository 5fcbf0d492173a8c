#include "movement/custom_character_controller.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/capsule_collider.h"
#include "movement/push_out.h"
#include "net/pb_network_wrapper.h"
#include "rules/shell_rule.h"
#include "world/link_timing.h"
#include "world/tank_actor_manager.h"

namespace movement {

namespace {
constexpr std::string_view kTag = "movement";
constexpr const char* kHiddenTimer = "Hidden";
}  // namespace

void CustomCharacterController::OnEnable() {
    // Activation (also at revive) starts the replay afresh.
    mReplay.ClearQueue();
}

void CustomCharacterController::Start() {
    mTankActor = GetComponent<world::ITankActor>();
    if (!mTankActor) {
        engine::Log::Warning(kTag, "{} has no TankActor; it will not move", Name());
        return;
    }
    mLocal = mTankActor->IsLocalPlayer();
    if (mLocal) {
        if (mLocalEffect) mLocalEffect->SetActive(true);
        PlayBornEffect();
        mPredictor.CreateRecords();
    } else if (mLocalEffect) {
        mLocalEffect->SetActive(false);
    }
    // Without a capsule the radius stays 0, so the push-out and the muzzle offset get no hull
    // size.
    if (engine::Ref<engine::CapsuleCollider> capsule = GetComponentInChildren<engine::CapsuleCollider>()) {
        mRadius = capsule->Radius();
    }
}

void CustomCharacterController::Update() {
    if (!mTankActor) return;
    const float dt = engine::Time::DeltaTime();
    if (mLocal) {
        // While the link is down the battle's moves are held back, so the
        // tank holds still: a move the server never sees would be undone by
        // the rejoin. The input stays, and drives on once moves may go.
        if (!net::PBNetworkWrapper::MaySend(GSProto::CMD_MOVE)) return;
        mPredictor.LocalStep(dt, *this);
        return;
    }
    if (std::optional<RemoteReplay::Pose> pose = mReplay.Step(dt, GetTransform().Position())) {
        GetTransform().SetPosition(pose->position);
        mTankActor->SetRotaion(pose->rotation);
        mTankActor->SetGunRotaion(pose->shootRotation);
    }
}

void CustomCharacterController::OnDestroy() {
    // A pending Hidden callback captures this, so it is cancelled before the controller goes away.
    CancelInvoke(kHiddenTimer);
    mLocalEffect.Reset();
    mBornEffect.Reset();
    mTankActor.Reset();
}

void CustomCharacterController::SetTankAttackEnd() {
    // A destroyed tank (its object inactive until revive) does not fire,
    // nor one whose shot could not go out (the link is down).
    if (!mTankActor || !GetGameObject().ActiveInHierarchy()) return;
    if (!net::PBNetworkWrapper::MaySend(GSProto::CMD_MOVE)) return;
    const int shells = mTankActor->GetCurBulletCount();
    if (shells < 1) return;
    mTankActor->SetBulletCount(shells - 1, mTankActor->GetMaxBulletCount());
    mPredictor.Fire({.pingTime = world::LinkTiming::RoundTrip(), .viewDelay = ShownDelay()});
}

void CustomCharacterController::ShotFired(float shootTheta) {
    if (!mTankActor) return;
    // Where the server spawns the bullet: just past the hull along the gun,
    // from where the move that carries the shot left the tank.
    mTankActor->ShowOwnShot(rules::Muzzle(Position(), -shootTheta), -shootTheta);
}

float CustomCharacterController::ShownDelay() {
    // The mean over the tanks being replayed: they all come over this link.
    float sum = 0.0f;
    int count = 0;
    world::TankActorManager::GetAllTank(mTanks);
    for (const engine::Ref<world::ITankActor>& tank : mTanks) {
        if (!tank || tank->IsLocalPlayer()) continue;
        const engine::Ref<CustomCharacterController> ctl = tank->GetComponent<CustomCharacterController>();
        if (!ctl || !ctl->mReplay.Replaying()) continue;
        sum += ctl->mReplay.ShownDelay();
        ++count;
    }
    return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

void CustomCharacterController::DropShot() { mPredictor.mbFire = false; }

void CustomCharacterController::SetServerMove(std::shared_ptr<GSProto::CMD_MOVE_SC> serverMove) {
    mPredictor.SetServerMove(std::move(serverMove));
}

void CustomCharacterController::AddSimulateMove(std::shared_ptr<GSProto::ReplicateMoveItem> simMove) {
    if (!simMove) return;
    RemoteReplay::Refusal why = RemoteReplay::Refusal::None;
    if (std::optional<RemoteReplay::Move> move = RemoteReplay::FromItem(*simMove, &why)) {
        // Add stands first because it must run for each usable move; with the flag tested first,
        // moves would stop being queued once a cut was reported.
        if (mReplay.Add(*move) && !(mReported & kBacklogCut)) {
            mReported |= kBacklogCut;
            engine::Log::Warning(kTag, "replay backlog of {} cut to its newest moves", simMove->entityhandle());
        }
        return;
    }
    // One bit per reason keeps a stream of bad moves from flooding the log: after a missing
    // position and a backlog cut mReported is 1 | 4 = 5, and only a non-finite value would still
    // warn.
    const Reported kind = why == RemoteReplay::Refusal::NoPosition ? kNoPosition : kNotFinite;
    if (!(mReported & kind)) {
        mReported |= kind;
        engine::Log::Warning(kTag, "replicated move of {} skipped: {}", simMove->entityhandle(),
                             kind == kNoPosition ? "no pos" : "a NaN or infinite value");
    }
}

void CustomCharacterController::onSelfDeath() {
    mReplay.Clear();
    mPredictor.ClearServerMove();
}

void CustomCharacterController::PlayBornEffect() {
    if (!mBornEffect) return;
    mBornEffect->SetActive(true);
    if (engine::Ref<engine::ParticleSystem> fx = mBornEffect->GetComponent<engine::ParticleSystem>()) {
        fx->Play();
        // An earlier timer is dropped first, so an effect replayed after 1.5 seconds is not hidden
        // 0.5 seconds later.
        CancelInvoke(kHiddenTimer);
        Invoke(kHiddenTimer, kBornEffectSeconds, [this] { Hidden(); });
    }
}

void CustomCharacterController::Hidden() {
    if (mBornEffect) mBornEffect->SetActive(false);
}

engine::Vector3 CustomCharacterController::Position() const { return GetTransform().Position(); }

void CustomCharacterController::SetPosition(engine::Vector3 position) { GetTransform().SetPosition(position); }

void CustomCharacterController::PushOut() {
    SetPosition(ApplyPushOut(GetGameObject(), Position(), mRadius, mOverlaps));
}

void CustomCharacterController::SetRotaion(float angle) {
    // performMove is public and may come before Start has set the actor, hence the check.
    if (mTankActor) mTankActor->SetRotaion(angle);
}

void CustomCharacterController::SetGunRotaion(float angle) {
    if (mTankActor) mTankActor->SetGunRotaion(angle);
}

void CustomCharacterController::SendMove(GSProto::CSMessage& msg) { net::PBNetworkWrapper::SendData(msg); }

}  // namespace movement
