#pragma once

// A bullet in flight. The server owns bullets: this snaps its bullet to the
// newest server record each frame, flies it on along its heading between
// records, and plays the explosion when the server reports the hit.
//
// A server that never reports the end of a bullet would leave it flying for
// good: a bullet ends by itself once it has flown for as long as crossing
// the arena takes at its speed.

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/prefab.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/fx/audio_clip.h"
#include "gsproto.pb.h"
#include "world/i_bullet.h"
#include "world/i_tank_actor.h"

namespace battle {

class BulletMove : public world::IBullet {
public:
    using BaseInfoPtr = std::shared_ptr<GSProto::BulletBaseInfo>;

    // Scene data.
    engine::PrefabPtr mBomb;
    engine::AudioClipPtr mBulletBomb;

    std::vector<BaseInfoPtr> mMoveList;
    engine::Ref<engine::Transform> mCacheTrasform;
    int mBulletEntityHandle = 0;
    float mSpeed = 0.0f;

    // Below this speed a bullet's flight limit is that of this speed.
    static constexpr float kMinFlightSpeed = 1.0f;
    static constexpr float kDefaultArenaSpan = 100.0f;
    // The longest straight flight across the arena, in world units; the
    // battle scene sets it from its ground.
    static void SetArenaSpan(float span);
    static float ArenaSpan();
    // Default span, expiry not logged yet. For test fixtures, beside
    // world::TankActorManager::Reset.
    static void ResetStatics();
    // Seconds since the bullet appeared.
    float FlightTime() const { return mFlightTime; }

    void AddMoveInfo(BaseInfoPtr baseInfo);
    void SetBulletHandle(int iHandle) { mBulletEntityHandle = iHandle; }
    int GetHandle() const override { return mBulletEntityHandle; }
    // The server reports the hit: unregister, explode, go.
    void HitTarget(const engine::Ref<world::ITankActor>& target);

protected:
    void OnEnable() override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void EndFlight();

    float mFlightTime = 0.0f;
};

}  // namespace battle
