#pragma once

// A bullet in flight. The server owns bullets: this snaps its bullet to the
// newest server record each frame, flies it on along its heading between
// records, and plays the explosion when the server reports the hit.
//
// A server that never reports the end of a bullet would leave it flying for
// good: a bullet ends by itself once it has flown for as long as crossing
// the arena takes at its speed.
//
// The local player's own shell is shown from the tap on (an own shot, see
// TankActor::ShowOwnShot), flying by the bullet rules until the server's
// bullet takes it over. The server's records of it are a downlink trip old
// when they come, so it keeps its own flight and takes the server's only
// when they part. Where the player sees it meet a tank or an obstacle it
// stops and waits for the server's word: the explosion there, or, when none
// comes in time, the flight the server gives it. A shell the server never
// announces ends quietly (at once when the player's tank is destroyed).
//
// Another's shell that the server meets with the tanks as its shooter saw
// them (its records' viewDelay) is shown that far ahead of its records, and
// their downlink trip: where it meets this player's tank as the server
// judges it. It stops where it meets this player's tank or an obstacle, and
// waits for the server's word as an own shell does.

#include <glm/vec3.hpp>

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

    // An own shell waits this long for the server's word after it met
    // something where the player sees it.
    static constexpr float kVerdictSeconds = 0.5f;
    // It keeps its own flight while the server's runs this near its line,
    // along its heading; held, until the server's is this far past it.
    static constexpr float kOwnDriftUnits = 1.0f;
    static constexpr float kOwnTurn = 0.01f;  // radians
    // Starts the local player's own shell `shot` (a number of its own, for
    // the trace) at the muzzle, along `heading`.
    void StartOwnShot(int shot, glm::vec3 muzzle, float heading);
    // The own shot's number; 0 for another's bullet.
    int OwnShot() const { return mOwnShot; }
    // Whether it stands where it met something, waiting for the server.
    bool Held() const { return mHeld; }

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
    // An own shell's frame while it keeps its own flight.
    void OwnShotStep(float dt);
    // Whether the shell at `at` meets a tank where this client shows it (an
    // own shell the others', another's this player's), or an obstacle.
    bool MeetsSomething(glm::vec3 at) const;
    // Another's shell (or an own one left to the server) from `from` to `to`.
    void FlyTo(glm::vec3 from, glm::vec3 to);

    float mFlightTime = 0.0f;
    int mOwnShot = 0;
    bool mOwnFlight = false;  // an own shell not yet left to the server's flight
    // Its line while it keeps its own flight (rules/shell_rule.h).
    glm::vec3 mMuzzle{0.0f};
    float mHeading = 0.0f;
    float mDistance = 0.0f;
    int mNextSample = 1;
    bool mHeld = false;
    float mHeldFor = 0.0f;  // since it met something and the server had announced it
    bool mAhead = false;     // another's shell, shown ahead of the server's records
    float mLookBack = 0.0f;  // by this much (seconds), and their downlink trip
    bool mHeldOnce = false;  // it held once: not again
};

}  // namespace battle
