/*
 * Runs one tank from its record through hits, death and revive. The record is a PlayerBase for the
 * local tank or a PlayerAppear for another, and mLocalPlayer decides which one is read, so the
 * flag and the record must be set before Start. A tank given a PlayerBase also listens to the
 * network: messages cached before its first frame are replayed in order, then live ones go to the
 * same dispatcher. Death makes the object inactive and ReLive wakes the same object, so several
 * methods test for activity first.
 */
#include "battle/tank_actor.h"

#include <algorithm>
#include <cmath>

#include "battle/record_check.h"
#include "battle/revive_wait.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/fx/audio_source.h"
#include "engine/fx/particle_system.h"
#include "engine/math/rotation.h"
#include "engine/render/renderer.h"
#include "framework/deferred_runner.h"
#include "framework/vk_object_pool_manager.h"
#include "net/pb_network_wrapper.h"
#include "world/i_battle_hud.h"
#include "world/i_head_name.h"
#include "world/i_tank_movement.h"
#include "world/rank_item.h"

namespace battle {

namespace {

// NickName returns a reference, so the empty name needs an object that outlives the call.
const std::string kNoName;

constexpr float kMuzzleSeconds = 1.0f;
constexpr double kOwnShotWaitSeconds = 2.0;
constexpr float kOwnShotReach = 2.5f;
constexpr float kReviveWaitSeconds = 1.0f;

int ClampHp(int hp) { return std::clamp(hp, 0, rules::kMaxHP); }

glm::vec3 ToVec(const GSProto::PBVector3& p) { return {p.x(), p.y(), p.z()}; }

}  // namespace

void TankActor::Awake() {
    mCacheTransform = engine::Ref<engine::Transform>(&GetTransform());
    if (mBullet) framework::VkObjectPoolManager::CreateObjectPool(mBullet, kBulletPoolSize, true);
}

void TankActor::SetLocalPlayerData(PlayerBasePtr playerData) {
    if (!playerData) return;
    mLocalPlayerBase = std::move(playerData);
    mEntityHandle = mLocalPlayerBase->entityhandle();
    // A second call swaps the record but must not subscribe again, or each message would be
    // dispatched twice.
    if (!mSubscribed) {
        net::PBNetworkWrapper::mRecvEvent.Add(this, &TankActor::OnRecvPackage);
        mSubscribed = true;
    }
}

// Sets no subscription: another player's tank does not listen to the network itself.
void TankActor::SetAppearData(PlayerAppearPtr playerAppear) {
    if (!playerAppear) return;
    mOtherPlayer = std::move(playerAppear);
    mEntityHandle = mOtherPlayer->objecthandle();
}

// Adds to the count in the record: 3 kills and a call with 1 give 4. The sum stops at the ends of
// int, and a tank whose record is not there yet ignores the call. SetDeathCount works the same
// way.
void TankActor::SetKillCount(int iKillCount) {
    if (mLocalPlayer && mLocalPlayerBase) {
        mLocalPlayerBase->set_killcount(SaturatingAdd(mLocalPlayerBase->killcount(), iKillCount));
    } else if (!mLocalPlayer && mOtherPlayer) {
        mOtherPlayer->set_killcount(SaturatingAdd(mOtherPlayer->killcount(), iKillCount));
    }
}

void TankActor::SetDeathCount(int iDeathCount) {
    if (mLocalPlayer && mLocalPlayerBase) {
        mLocalPlayerBase->set_deathcount(SaturatingAdd(mLocalPlayerBase->deathcount(), iDeathCount));
    } else if (!mLocalPlayer && mOtherPlayer) {
        mOtherPlayer->set_deathcount(SaturatingAdd(mOtherPlayer->deathcount(), iDeathCount));
    }
}

int TankActor::KillCount() const {
    if (mLocalPlayer) return mLocalPlayerBase ? mLocalPlayerBase->killcount() : 0;
    return mOtherPlayer ? mOtherPlayer->killcount() : 0;
}

int TankActor::DeathCount() const {
    if (mLocalPlayer) return mLocalPlayerBase ? mLocalPlayerBase->deathcount() : 0;
    return mOtherPlayer ? mOtherPlayer->deathcount() : 0;
}

const std::string& TankActor::NickName() const {
    if (mLocalPlayer) return mLocalPlayerBase ? mLocalPlayerBase->strnickname() : kNoName;
    return mOtherPlayer ? mOtherPlayer->strnickname() : kNoName;
}

int TankActor::ColorId() const {
    if (mLocalPlayer) return mLocalPlayerBase ? mLocalPlayerBase->colorid() : 0;
    return mOtherPlayer ? mOtherPlayer->colorid() : 0;
}

engine::Ref<world::ITankMovement> TankActor::Movement() const { return GetComponent<world::ITankMovement>(); }

// The item holds copies of the record's values, so later count changes do not show in it; the
// caller has to call this again to send new ones. Without a record no row is sent.
void TankActor::SetRank() {
    auto item = std::make_shared<world::RankItem>();
    if (mLocalPlayer) {
        if (!mLocalPlayerBase) return;
        item->mHandleID = mLocalPlayerBase->entityhandle();
        item->mRankName = mLocalPlayerBase->strnickname();
        item->mRankKill = mLocalPlayerBase->killcount();
        item->mRankCaptures = mLocalPlayerBase->killcount();
        item->mDeathCount = mLocalPlayerBase->deathcount();
        item->mColorIndex = mLocalPlayerBase->colorid();
        item->mIsLocal = true;
    } else {
        if (!mOtherPlayer) return;
        item->mHandleID = mOtherPlayer->objecthandle();
        item->mRankName = mOtherPlayer->strnickname();
        item->mRankKill = mOtherPlayer->killcount();
        item->mRankCaptures = mOtherPlayer->killcount();
        item->mDeathCount = mOtherPlayer->deathcount();
        item->mColorIndex = mOtherPlayer->colorid();
        item->mIsLocal = false;
    }
    if (world::IBattleHud* hud = world::BattleHud::Current()) hud->AddPlayInfo(item);
}

// The counts are kept even when there is no HUD. Calls on another player's tank change nothing.
void TankActor::SetBulletCount(int iCurBulletCount, int iMaxBulletCount) {
    if (!mLocalPlayer) return;
    if (world::IBattleHud* hud = world::BattleHud::Current()) hud->SetBulletCount(iCurBulletCount, iMaxBulletCount);
    mCurBulletCount = iCurBulletCount;
    mMaxBulletCount = iMaxBulletCount;
}

// Gives back one bullet per call and stops at the maximum: from 2 of 5, three calls fill it. Start
// runs it once a second.
void TankActor::UpdateBullet() {
    if (mCurBulletCount < mMaxBulletCount) SetBulletCount(mCurBulletCount + 1, mMaxBulletCount);
}

// The angle is remembered even when the tank has no body transform to turn.
void TankActor::SetRotaion(float angle) {
    mAngle = angle;
    if (mRotationBody) mRotationBody->SetRotation(engine::HeadingRotation(angle));
}

void TankActor::SetGunRotaion(float angle) {
    if (mGunTransform) mGunTransform->SetRotation(engine::HeadingRotation(angle));
}

float TankActor::GunAngle() const {
    if (!mGunTransform) return 0.0f;
    const glm::vec3 f = engine::Rotate(mGunTransform->Rotation(), glm::vec3(1.0f, 0.0f, 0.0f));
    // Headings grow from +x toward -z, hence the minus: a gun pointing along (0, 0, -1) gives
    // atan2(1, 0), a quarter turn, and one along +z gives minus a quarter turn.
    return std::atan2(-f.z, f.x);
}

engine::Ref<TankEffects> TankActor::Effects() const { return GetComponent<TankEffects>(); }

void TankActor::ShowAim(float gunHeading) {
    if (!mLocalPlayer || !GetGameObject().ActiveInHierarchy()) return;
    SetGunRotaion(gunHeading);
    if (engine::Ref<TankEffects> fx = Effects()) fx->ShowAim(gunHeading);
}

// Unlike ShowAim this has no test for an active tank, so an aim left showing can still be put away
// after death.
void TankActor::HideAim() {
    if (engine::Ref<TankEffects> fx = Effects()) fx->HideAim();
}

void TankActor::SetHp(int hp) {
    hp = ClampHp(hp);
    // A repeated value is dropped, but the first one goes through even if it equals the starting
    // mHP; otherwise the bar would never get its first value.
    if (hp == mHP && mHpShown) return;
    mHP = hp;
    mHpShown = true;
    if (mLocalPlayer) {
        if (world::IBattleHud* hud = world::BattleHud::Current()) hud->SetHp(mHP, MaxHp());
    } else if (mHeadName) {
        if (engine::Ref<world::IHeadName> tag = mHeadName->GetComponent<world::IHeadName>()) tag->SetHp(mHP, MaxHp());
    }
}

void TankActor::TakeHit(glm::vec3 towardShooter) {
    // A hit reported on a tank this client shows destroyed changes nothing.
    if (!GetGameObject().ActiveInHierarchy()) return;
    // The damage is taken off here at once and SetHp stops it at zero. Reaching zero does not
    // destroy the tank; that is left to Death.
    SetHp(mHP - rules::kBulletDamage);
    engine::AudioSource::PlayNonPositional(mHitClip, 1.0f);
    engine::Ref<TankEffects> fx = Effects();
    if (fx) fx->Flash();
    // The sound and the flash are for whichever tank was hit; the shaken view and the hit
    // direction concern only the player's own.
    if (!mLocalPlayer) return;
    if (fx && mCamera) fx->Shake(engine::Ref<engine::Transform>(&mCamera->GetTransform()));
    if (world::IBattleHud* hud = world::BattleHud::Current()) hud->OnOwnTankHit(towardShooter);
}

void TankActor::StartSpawnShield() {
    // The shield's end is a point in game time, so a new start replaces the old end instead of
    // adding to it. EndSpawnShield sets the end to zero, which has already passed.
    if (engine::Ref<TankEffects> fx = Effects()) fx->SetShieldUntil(engine::Time::GameTime() + rules::kSpawnProtectionSeconds);
}

void TankActor::EndSpawnShield() {
    if (engine::Ref<TankEffects> fx = Effects()) fx->SetShieldUntil(0.0);
}

bool TankActor::SpawnShielded() const {
    const engine::Ref<TankEffects> fx = Effects();
    return fx && fx->Shielded();
}

void TankActor::SetRotation(const glm::quat& rot) {
    if (mRotationBody) mRotationBody->SetRotation(rot);
    float angle = engine::QuatAngle(engine::kQuaternionIdentity, rot);
    // QuatAngle gives the size of the turn without its direction. A nose pointing toward +z is a
    // negative heading, the same convention GunAngle uses.
    if (engine::Rotate(rot, glm::vec3(1.0f, 0.0f, 0.0f)).z > 0.0f) angle = -angle;
    mAngle = angle;
}

engine::Bounds TankActor::GetBounds() const {
    if (engine::Ref<engine::Renderer> r = GetComponent<engine::Renderer>()) return r->WorldBounds();
    const glm::vec3 p = GetTransform().Position();
    // With no renderer on the tank's own object the bounds shrink to a point at its position.
    return engine::Bounds{p, p};
}

engine::Ref<engine::GameObject> TankActor::GetSceneObject() const {
    return engine::Ref<engine::GameObject>(&GetGameObject());
}

void TankActor::Place(const GSProto::PBVector3& pos, float rotation, float shootRotation) {
    GetTransform().SetPosition(ToVec(pos));
    SetRotaion(rotation);
    // The gun is turned after the body: if it hangs under the body, turning the body last would
    // carry it off its own heading.
    SetGunRotaion(shootRotation);
}

engine::Ref<engine::Camera> TankActor::ViewCamera() const {
    // A dead tank's object is inactive but not gone: its camera draws
    // nothing then, and the death camera draws the frame. The search by
    // name waits until the tank's own camera is out (the HUD asks a few
    // times a frame).
    if (mCamera && mCamera->IsActiveAndEnabled()) return mCamera;
    engine::Ref<engine::Camera> death;
    if (engine::Ref<engine::GameObject> dc = engine::GameObject::Find(TankActor::kDeathCameraName)) {
        death = dc->GetComponentInChildren<engine::Camera>(engine::FindInactive::Include);
    }
    if (death && death->IsActiveAndEnabled()) return death;
    // When neither camera is drawing, the tank's own is still handed out, inactive or not. The
    // result is empty only when neither exists.
    return mCamera ? mCamera : death;
}

engine::Ref<engine::Camera> TankActor::NameTagCamera() const { return world::BattleViewCamera(); }

// The order matters here: place the tank, make its tag, show its health, and replay the cache at
// the very end.
void TankActor::Start() {
    if (mLocalPlayer && mLocalPlayerBase) {
        Place(mLocalPlayerBase->pos(), mLocalPlayerBase->rotation(), mLocalPlayerBase->shootrotation());
        if (mCamera) {
            mCamera->GetGameObject().SetActive(true);
            mVFieldOfView = mCamera->FieldOfView();
            const float aspect = mCamera->Aspect();
            // k is the long side over the short one, whichever way the screen is held, so the wide
            // angle also fits after the screen is turned. With 60 degrees and an aspect of 16:9, k
            // is 1.78 and the result about 91.5 degrees. Used upright at 9:16, that angle leaves
            // 60 degrees across the short side.
            const float k = aspect < 1.0f ? 1.0f / aspect : aspect;
            mHFieldOfView = 2.0f * std::atan(k * std::tan(mVFieldOfView * 0.017453292f * 0.5f)) * 57.29578f;
        }
    } else if (!mLocalPlayer && mOtherPlayer) {
        Place(mOtherPlayer->pos(), mOtherPlayer->rotation(), mOtherPlayer->shootrotation());
        // Another player's tank may carry a camera of its own, which must not draw over the
        // player's view.
        if (mCamera) mCamera->GetGameObject().SetActive(false);
    }

    if (!mLocalPlayer && mOtherPlayer) {
        // Without a camera or a HUD at this moment mHeadName stays empty, and the later uses test
        // for that.
        if (engine::Ref<engine::Camera> camera = NameTagCamera()) {
            const glm::vec3 screen = camera->WorldToScreenPoint(GetTransform().Position());
            if (world::IBattleHud* hud = world::BattleHud::Current()) {
                mHeadName = hud->CreateHeadName(screen, mOtherPlayer->strnickname());
            }
        }
    }

    SetBulletCount(mCurBulletCount, mMaxBulletCount);
    // The callback holds a bare pointer to this tank, so OnDestroy has to cancel it.
    InvokeRepeating("UpdateBullet", 0.0f, 1.0f, [this] { UpdateBullet(); });
    SetRank();

    const int hp = mLocalPlayer ? (mLocalPlayerBase ? mLocalPlayerBase->ihp() : rules::kMaxHP)
                                : (mOtherPlayer ? mOtherPlayer->ihp() : rules::kMaxHP);
    // This comes after the tag is made: SetHp shows an unchanged value only once, so an earlier
    // call would leave a new tag without its health.
    SetHp(hp);
    // The player's own tank has just joined; another one only when an
    // appear brought it in.
    if (hp > 0 && ((mLocalPlayer && mLocalPlayerBase) || mSpawnedNow)) StartSpawnShield();
    // The own tank stays in sight behind the walls, as an outline.
    if (mLocalPlayer) {
        // The tank's root gives only its own renderers, while the body and the gun give their
        // whole trees, inactive parts included. Other children of the root, outside those trees,
        // get no outline.
        auto outline = [](const engine::GameObject& go, bool below) {
            const auto list = below ? go.GetComponentsInChildren<engine::Renderer>(engine::FindInactive::Include)
                                    : go.GetComponents<engine::Renderer>();
            for (const engine::Ref<engine::Renderer>& r : list) r->SetShowThroughOccluders(true);
        };
        outline(GetGameObject(), false);
        if (mRotationBody) outline(mRotationBody->GetGameObject(), true);
        if (mGunTransform) outline(mGunTransform->GetGameObject(), true);
    }

    if (mLocalPlayer && mLocalPlayerBase && mLocalPlayerBase->entityhandle() == mEntityHandle) {
        if (world::IBattleHud* hud = world::BattleHud::Current()) {
            // The player can join while destroyed. The countdown then opens at once, without the
            // wait that Death puts before it.
            if (mLocalPlayerBase->ihp() <= 0) hud->OpenRePlay(NonNegative(mLocalPlayerBase->relivetime()));
        }
        // Looked up again: OpenRePlay may have replaced the HUD's registration.
        if (world::IBattleHud* hud = world::BattleHud::Current()) hud->StartTime(NonNegative(mLocalPlayerBase->gamelefttime()));
    }

    // Last, because the cached messages are newer than the join record: replayed earlier, their
    // positions and health would be overwritten by the steps above.
    if (mLocalPlayer) ReplayCache();
}

void TankActor::Update() {
    if (mLocalPlayer) {
        UpdateFieldOfView();
    } else {
        UpdateHeadName();
    }
}

void TankActor::UpdateHeadName() {
    engine::Ref<engine::Camera> camera = NameTagCamera();
    if (!camera || !mHeadName || !GetGameObject().ActiveInHierarchy()) return;
    const glm::vec3 screen = camera->WorldToScreenPoint(GetTransform().Position());
    // Behind the camera the projection mirrors the point onto the screen.
    if (screen.z <= 0.0f) {
        // Testing the state first avoids switching the tag to the state it already has in every
        // frame.
        if (mHeadName->ActiveSelf()) mHeadName->SetActive(false);
        return;
    }
    world::IBattleHud* hud = world::BattleHud::Current();
    if (!hud) return;
    engine::Ref<engine::Camera> ui = hud->GetOverlayCamera();
    if (!ui) return;
    // The battle camera turned the tank's place into a screen point, and the HUD's camera turns
    // that into a place in its own space. The tag is moved even while hidden, so the check below
    // judges its new place and can bring it back.
    mHeadName->GetTransform().SetPosition(ui->ScreenToWorldPoint(glm::vec3(screen.x, screen.y, 0.0f)));
    // A tag never covers the HUD: over the board or the radar it hides.
    const bool shown = !hud->CoversHud(*mHeadName);
    // This also shows the tag again after a revive, since Death hid it and ReLive does not touch
    // it.
    if (mHeadName->ActiveSelf() != shown) mHeadName->SetActive(shown);
}

void TankActor::UpdateFieldOfView() {
    // The look-up repeats each frame until the death camera is found, then the reference is kept.
    if (!mDeathCamera) {
        if (engine::Ref<engine::GameObject> dc = engine::GameObject::Find(kDeathCameraName)) {
            mDeathCamera = dc->GetComponentInChildren<engine::Camera>(engine::FindInactive::Include);
        }
    }
    if (!mCamera) return;
    // A wide screen uses the camera's own angle; an upright or square one uses the widened angle
    // from Start.
    const float fov = mCamera->Aspect() > 1.0f ? mVFieldOfView : mHFieldOfView;
    // Both values are 0 until the first frame computed them.
    if (fov <= 0.0f) return;
    mCamera->SetFieldOfView(fov);
    // Both cameras get the same angle, so the view does not jump in scale when the tank dies.
    if (mDeathCamera) mDeathCamera->SetFieldOfView(fov);
}

void TankActor::OnDestroy() {
    CancelInvoke();
    net::PBNetworkWrapper::mRecvEvent.Remove(this, &TankActor::OnRecvPackage);
    mSubscribed = false;
    // Every tank grew the bullet pool by its share when it was made; a
    // server that announces one tank again and again would otherwise grow
    // it for good (and the frame's work with it).
    if (mBullet) framework::VkObjectPoolManager::TrimObjectPool(mBullet, kBulletPoolSize);
    // Let go only after the trim, which needs the template to name its pool.
    mBullet.reset();
    mDeath.reset();
    mBulletShoot.reset();
    mDeathClip.reset();
    mShootClip.reset();
    mReliveClip.reset();
    mHitClip.reset();
    mGunTransform.Reset();
    mRotationBody.Reset();
    mCacheTransform.Reset();
    mCamera.Reset();
    mDeathCamera.Reset();
    mHeadName.Reset();
}

// Server messages.

void TankActor::OnRecvPackage(const world::MessagePtr& msg) {
    // A raise already under way still reaches a tank destroyed during it
    // (a repeated join replaces the battle); such a tank takes nothing.
    if (!msg || IsDestroyed()) return;
    // A message that came live while the cache still waits for this tank's
    // first frame: the login controller (the first subscriber) has just
    // appended it to the cache, so replaying the cache covers it.
    if (!mReplaying && world::TankActorManager::mCacheMsgList) {
        const std::shared_ptr<world::MessageList> cache = world::TankActorManager::mCacheMsgList;
        // Asked before the replay, which empties the list. If the message is the last one cached,
        // the replay has handled it and a second dispatch would apply it twice; if not, it follows
        // the older ones, keeping the order of arrival.
        const bool cached = !cache->empty() && cache->back() == msg;
        ReplayCache();
        if (cached) return;
    }
    mDispatch.Dispatch(msg);
}

void TankActor::ReplayCache() {
    // The list leaves the registry before any message is handled, so a message raised by a handler
    // cannot start a second replay of it.
    std::shared_ptr<world::MessageList> cache = std::move(world::TankActorManager::mCacheMsgList);
    world::TankActorManager::mCacheMsgList.reset();
    if (!cache) return;
    mReplaying = true;
    for (const world::MessagePtr& m : *cache) {
        if (m) mDispatch.Dispatch(m);
    }
    mReplaying = false;
    cache->clear();
}

// Own shots: the flash shows when the player fires, not when the server
// announces the bullet.

void TankActor::PlayShotEffects(glm::vec3 at) {
    engine::AudioSource::PlayNonPositional(mShootClip, 1.0f);
    if (!mBulletShoot) return;
    if (engine::Ref<engine::GameObject> muzzle = engine::Object::Instantiate(mBulletShoot)) {
        muzzle->GetTransform().SetPosition(at);
        if (engine::Ref<engine::ParticleSystem> ps = muzzle->GetComponent<engine::ParticleSystem>()) {
            ps->Play();
            engine::Object::Destroy(muzzle, kMuzzleSeconds);
        }
    }
}

// Each shown shot leaves its time in mOwnShots, oldest first. TakeOwnShot later pairs a bullet
// from the server with the oldest one still waiting.
void TankActor::ShowOwnShot(glm::vec3 muzzle) {
    if (!mLocalPlayer) return;
    PlayShotEffects(muzzle);
    // Firing gives up the spawn protection, on the server as here.
    EndSpawnShield();
    mOwnShots.push_back(engine::Time::GameTime());
}

// True when a bullet at `pos` is taken as a shot already shown here, which uses that shot up. With
// shots at 10.0 and 11.5 and the time at 12.3, the first is 2.3 seconds old and dropped, and the
// second can still match.
bool TankActor::TakeOwnShot(glm::vec3 pos) {
    // A shot the server never honours leaves no announcement: forget it
    // after the longest round trip worth waiting for.
    const double now = engine::Time::GameTime();
    while (!mOwnShots.empty() && now - mOwnShots.front() > kOwnShotWaitSeconds) mOwnShots.pop_front();
    if (mOwnShots.empty()) return false;
    // Measured on the ground plane from where the tank stands now, not from where it fired. A
    // bullet too far away leaves the waiting shots as they are.
    const glm::vec3 d = pos - GetTransform().Position();
    // The server puts its bullet just past the hull of the tank that fired.
    if (d.x * d.x + d.z * d.z > kOwnShotReach * kOwnShotReach) return false;
    mOwnShots.pop_front();
    return true;
}

// Death and revive.

void TankActor::Death(int iTime, int /*iHandle*/) {
    // The explosion is an object of its own at this spot, so it plays on after the tank goes
    // inactive below.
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
    SetHp(0);
    // Inactive, not destroyed: the record, the counts and the registration stay for ReLive. From
    // here on TakeHit and ShowAim ignore the tank.
    GetGameObject().SetActive(false);
    // An inactive tank gets no Update that could hide the tag, so it is hidden here.
    if (mHeadName) mHeadName->SetActive(false);

    if (!mLocalPlayer) return;
    if (world::IBattleHud* hud = world::BattleHud::Current()) hud->CloseBullet();
    ShowDeathCamera(true);
    // The tank's own object is inactive now and cannot host the routine.
    framework::DeferredRunner::StartDeferred(WaitTime(kReviveWaitSeconds, iTime));
}

// The camera is moved to the tank's position both when opening and when closing. In a scene
// without the death camera's object this does nothing.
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
    // Checked before anything changes, so a refused record leaves the tank destroyed and the
    // revive panel open.
    if (!IsValid(p)) {
        RefuseRecord("PlayerBase");
        return;
    }
    if (mLocalPlayer) {
        ShowDeathCamera(false);
        if (world::IBattleHud* hud = world::BattleHud::Current()) hud->CloseRePlay();
    }
    GetGameObject().SetActive(true);
    // Only the place and the health are taken from the record; the stored one is not replaced, so
    // kills and deaths carry over.
    Place(p.pos(), p.rotation(), p.shootrotation());
    // Back in full health; a record that says otherwise is believed.
    SetHp(p.ihp() > 0 ? p.ihp() : rules::kMaxHP);
    StartSpawnShield();
    engine::AudioSource::PlayNonPositional(mReliveClip, 1.0f);
    if (engine::Ref<world::ITankMovement> mv = Movement()) {
        // Moves from before the death are dropped first, or they could be replayed from the new
        // position.
        mv->onSelfDeath();
        mv->PlayBornEffect();
    }
}

// The routine takes just the two numbers and no reference to the tank, so the wait can outlast it.
engine::Routine TankActor::WaitTime(float waitTime, int iReLiveTime) { return ReviveWait(waitTime, iReLiveTime); }

}  // namespace battle
