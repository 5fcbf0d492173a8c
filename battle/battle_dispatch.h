#pragma once

// The local tank's handling of every server message of the battle: each
// one goes to the tank, bullet or HUD it names, looked up in the registry.
// The local tank's actor owns the dispatch and feeds it from OnRecvPackage.
//
// The server is a peer and may be faulty or hostile. Every handle is looked
// up and tested; a message without its body, a record with NaN or infinite
// values, or one naming an absent tank or bullet is skipped and the loop
// goes on. Lists are processed up to a bound, so one message cannot make
// the client instantiate without limit.

#include <vector>

#include "gsproto.pb.h"
#include "world/i_tank_actor.h"
#include "world/tank_actor_manager.h"

namespace battle {

class TankActor;

class BattleDispatch {
public:
    // `local` is the local tank's actor, which owns this dispatch and
    // outlives it.
    explicit BattleDispatch(TankActor& local) : mLocal(local) {}
    BattleDispatch(const BattleDispatch&) = delete;
    BattleDispatch& operator=(const BattleDispatch&) = delete;

    void Dispatch(const world::MessagePtr& msg);

private:
    void OnPlayerAppear(const world::MessagePtr& msg);
    void OnGameFinish(const GSProto::SCMessage& msg);
    void OnReplicateMove(const world::MessagePtr& msg);
    void OnBulletAppear(const world::MessagePtr& msg);
    void OnBulletMove(const world::MessagePtr& msg);
    void OnBulletDisappear(const GSProto::SCMessage& msg);
    void OnDeath(const GSProto::SCMessage& msg);
    void OnRelive(const world::MessagePtr& msg);
    // A tank that fires gives up its spawn protection.
    void EndShootersShield(const GSProto::BulletBaseInfo& record);

    TankActor& mLocal;
    std::vector<engine::Ref<world::ITankActor>> mTanks;  // reused
};

}  // namespace battle
