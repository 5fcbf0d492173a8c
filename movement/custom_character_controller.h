#pragma once

// The movement controller on every tank, next to its TankActor.
//
// On the local tank it turns the player's input into predicted moves (see
// MovePredictor), each pushed out of the arena's shapes, sends them, and
// reconciles with the server's acknowledgements. On a remote tank it replays
// the server's replicated moves (see RemoteReplay); remote tanks do not
// collide, their positions are the server's.
//
// Input setters and the server's records only set state between frames; the
// next frame's Update acts on them. Main thread only.

#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/physics/collider.h"
#include "movement/move_predictor.h"
#include "movement/remote_replay.h"
#include "world/i_tank_actor.h"
#include "world/i_tank_movement.h"

namespace movement {

class CustomCharacterController : public world::ITankMovement, private IMoveBody {
public:
    static constexpr float kBornEffectSeconds = 2.0f;

    // Scene data.
    engine::Ref<engine::GameObject> mLocalEffect;
    engine::Ref<engine::GameObject> mBornEffect;

    engine::Ref<world::ITankActor> mTankActor;
    // The tank's collision radius: the first capsule collider on it or its children.
    float mRadius = 0.0f;

    // world::ITankMovement
    void SetServerMove(std::shared_ptr<GSProto::CMD_MOVE_SC> serverMove) override;
    void AddSimulateMove(std::shared_ptr<GSProto::ReplicateMoveItem> simMove) override;
    void onSelfDeath() override;
    void DropShot() override;
    void PlayBornEffect() override;
    void Hidden() override;
    void SetTankMove(engine::Vector2 nor) override { mPredictor.SetTankMove(nor); }
    void SetTankMoveEnd() override { mPredictor.SetTankMoveEnd(); }
    void SetTankAttackMove(engine::Vector2 nor) override { mPredictor.SetTankAttackMove(nor); }
    // Fires with the next move when a shell is left; the shot shows with that move.
    void SetTankAttackEnd() override;

    int getServerMoveIndex() const { return mPredictor.getServerMoveIndex(); }
    // Applies one move to this tank: displacement, push-out, headings.
    void performMove(const ClientMoveSave& data) { MovePredictor::PerformMove(data, *this); }

    // For the HUD's aiming and the trace.
    const MovePredictor& Predictor() const { return mPredictor; }
    MovePredictor& Predictor() { return mPredictor; }
    const RemoteReplay& Replay() const { return mReplay; }
    bool IsLocal() const { return mLocal; }

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // IMoveBody
    engine::Vector3 Position() const override;
    void SetPosition(engine::Vector3 position) override;
    void PushOut() override;
    void SetRotaion(float angle) override;
    void SetGunRotaion(float angle) override;
    void SendMove(GSProto::CSMessage& msg) override;
    void ShotFired(float shootTheta) override;

    enum Reported : unsigned { kNoPosition = 1u, kNotFinite = 2u, kBacklogCut = 4u };

    // How long ago the places of the other tanks shown now arrived.
    float ShownDelay();

    MovePredictor mPredictor;
    RemoteReplay mReplay;
    std::vector<engine::Ref<engine::Collider>> mOverlaps;
    std::vector<engine::Ref<world::ITankActor>> mTanks;
    bool mLocal = false;
    unsigned mReported = 0;
};

}  // namespace movement
