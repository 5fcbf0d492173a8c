#pragma once

// The behaviour on every tank's object. It places the tank from the
// server's records, turns hull and turret, keeps ammunition and scores and
// reports them to the HUD, and keeps a name tag over each remote tank.
//
// The local tank's actor is also the battle's one subscriber to the frame
// codec's receive event: OnRecvPackage dispatches every server message of
// the battle, through its BattleDispatch, to the tank, bullet or HUD it
// names. Anything in a message may be wrong or hostile; the dispatch checks
// it. Death and revive are the tank's own, here too.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <deque>
#include <memory>
#include <optional>

#include "battle/battle_dispatch.h"
#include "battle/tank_effects.h"
#include "engine/core/behaviour.h"
#include "engine/core/prefab.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"
#include "engine/fx/audio_clip.h"
#include "engine/render/camera.h"
#include "gsproto.pb.h"
#include "rules/game_rules.h"
#include "world/i_tank_actor.h"
#include "world/tank_actor_manager.h"

namespace world {
class ITankMovement;
}

namespace battle {

class BulletMove;

class TankActor : public world::ITankActor {
public:
    using PlayerBasePtr = std::shared_ptr<GSProto::PlayerBase>;
    using PlayerAppearPtr = std::shared_ptr<GSProto::PlayerAppear>;

    static constexpr int kBulletPoolSize = 10;
    static constexpr const char* kDeathCameraName = "DeathCamera";

    // Scene data (set on the tank template).
    engine::PrefabPtr mBullet;
    engine::PrefabPtr mDeath;
    engine::Ref<engine::Transform> mGunTransform;
    bool mLocalPlayer = true;
    engine::Ref<engine::Camera> mCamera;
    engine::Ref<engine::Transform> mRotationBody;
    engine::AudioClipPtr mDeathClip;
    engine::AudioClipPtr mShootClip;
    engine::AudioClipPtr mReliveClip;  // played when the tank comes back; may be empty
    engine::PrefabPtr mBulletShoot;
    engine::AudioClipPtr mHitClip;  // played when a shell hits the tank; may be empty
    float mAngle = 0.0f;

    // Run time.
    engine::Ref<engine::Camera> mDeathCamera;
    int mEntityHandle = 0;
    PlayerBasePtr mLocalPlayerBase;
    PlayerAppearPtr mOtherPlayer;
    engine::Ref<engine::Transform> mCacheTransform;
    int mMaxBulletCount = rules::kMaxShells;
    int mCurBulletCount = rules::kMaxShells;
    engine::Ref<engine::GameObject> mHeadName;
    float mHFieldOfView = 0.0f;
    float mVFieldOfView = 0.0f;
    // Health as counted from the server's reports (rules::kMaxHP full,
    // rules::kBulletDamage a hit).
    int mHP = rules::kMaxHP;
    // Set by whoever creates the tank when it has just come into the match
    // (an appear): it starts under spawn protection. Tanks of the join reply
    // other than the player's may be protected too, but nothing says so.
    bool mSpawnedNow = false;

    // world::ITankActor
    int GetHandle() const override { return mEntityHandle; }
    bool IsLocalPlayer() const override { return mLocalPlayer; }
    float HullAngle() const override { return mAngle; }
    float GunAngle() const override;
    engine::Ref<engine::Camera> ViewCamera() const override;
    int Hp() const override { return mHP; }
    int MaxHp() const override { return rules::kMaxHP; }
    void ShowAim(float gunHeading) override;
    void HideAim() override;

    // Local tank: keeps the record, takes its handle, subscribes to the
    // codec's receive event.
    void SetLocalPlayerData(PlayerBasePtr playerData);
    void SetAppearData(PlayerAppearPtr playerAppear);
    void SetKillCount(int iKillCount);
    void SetDeathCount(int iDeathCount);
    void SetRank();
    void SetBulletCount(int iCurBulletCount, int iMaxBulletCount) override;
    int GetCurBulletCount() const override { return mCurBulletCount; }
    int GetMaxBulletCount() const override { return mMaxBulletCount; }
    void UpdateBullet();
    // Hull heading, radians about world up.
    void SetRotaion(float angle) override;
    // Gun heading, radians about world up (a world rotation: it does not
    // follow the hull).
    void SetGunRotaion(float angle) override;
    void SetRotation(const glm::quat& rot);

    engine::Bounds GetBounds() const override;
    engine::Ref<engine::GameObject> GetSceneObject() const override;

    void OnRecvPackage(const world::MessagePtr& msg);

    // Local tank: the shot sound, the muzzle flash and the shell itself at
    // `muzzle`, flying along `heading`, the moment the player fires. The
    // server's announcement of it comes without a second flash and takes the
    // shell over (see BulletMove).
    void ShowOwnShot(glm::vec3 muzzle, float heading) override;

    // An own shell shown and not yet announced.
    struct OwnShot {
        double mTime = 0.0;  // game time of the tap
        engine::Ref<BulletMove> mShell;
        glm::vec3 mMuzzle{0.0f};
        float mHeading = 0.0f;
    };
    // Waited for this long at most: a shell's whole flight.
    static constexpr double kOwnShotWaitSeconds = rules::kBulletLifetime;
    const std::deque<OwnShot>& PendingShots() const { return mOwnShots; }

    // Health, clamped to 0..MaxHp; the HUD's bar (local tank) or the name
    // tag's (remote) follows.
    void SetHp(int hp);
    // A shell hit this tank; `towardShooter` is the world direction it came
    // from (zero when not known). Takes the rules' damage and shows the hit.
    void TakeHit(glm::vec3 towardShooter);
    // Spawn protection, as far as this client can tell: it starts when the
    // tank comes into the match or back, and ends after the rules' time or
    // as soon as the tank fires.
    void StartSpawnShield();
    void EndSpawnShield();
    bool SpawnShielded() const;
    engine::Ref<TankEffects> Effects() const;

    // Death and revive.
    void Death(int iTime, int iHandle);
    void ShowDeathCamera(bool isOpen);
    // Static: it runs on the persistent runner and may outlive the tank
    // (see ReviveWait).
    static engine::Routine WaitTime(float waitTime, int iReLiveTime);
    void ReLive(const world::MessagePtr& msg);

    // The kill and death counts of the tank's record (0 without one).
    int KillCount() const;
    int DeathCount() const;
    const std::string& NickName() const;
    int ColorId() const;
    engine::Ref<world::ITankMovement> Movement() const;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Place(const GSProto::PBVector3& pos, float rotation, float shootRotation);
    engine::Ref<engine::Camera> NameTagCamera() const;
    void UpdateHeadName();
    void UpdateFieldOfView();
    void ReplayCache();

    // The dispatch shows announced bullets through these two.
    friend class BattleDispatch;
    void PlayShotEffects(glm::vec3 at);
    // Whether an announced bullet is a shot this tank has shown already (and
    // takes it off the list): its heading, on the line of its flight. The
    // shell shown for it, which may have ended by now.
    std::optional<engine::Ref<BulletMove>> TakeOwnShot(const GSProto::BulletBaseInfo& record);

    // The object ViewCamera found the death camera on.
    mutable engine::Ref<engine::GameObject> mDeathCameraObject;
    // The movement controller as last found: every replicated move asks for
    // it, and finding it casts each component of the tank.
    mutable engine::Ref<world::ITankMovement> mMovement;
    BattleDispatch mDispatch{*this};
    bool mSubscribed = false;
    bool mReplaying = false;
    // Whether the health has been shown once (the first SetHp always is).
    bool mHpShown = false;
    // Own shots shown and not yet announced, oldest first.
    std::deque<OwnShot> mOwnShots;
    int mShotSerial = 0;
};

}  // namespace battle
