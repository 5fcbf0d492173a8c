#pragma once

// Client-side prediction of the local tank, and reconciliation with the
// server's acknowledgements.
//
// Each frame in which the player moves or fires, one move is made, applied
// at once, kept until the server acknowledges it and sent as one CMD_MOVE.
// The move clock (mTimeStamp) advances only when a move is made, by that
// frame's time, so it is the sum of the frame times of every move made; the
// server echoes it and an acknowledgement is matched by exact equality.
// An acknowledgement releases its move and every older one; a rejection
// also snaps the tank to the server's position and heading and replays the
// moves still waiting, each with its push-out.
//
// The tank itself (position, headings, push-out, the network) is reached
// through IMoveBody, so this runs without an engine in tests.

#include <cstddef>
#include <memory>

#include "engine/math/vector.h"
#include "gsproto.pb.h"
#include "movement/local_move_queue.h"
#include "rules/game_rules.h"

namespace movement {

// What a move does to the tank it is applied to.
class IMoveBody {
public:
    virtual ~IMoveBody() = default;
    virtual engine::Vector3 Position() const = 0;
    virtual void SetPosition(engine::Vector3 position) = 0;
    // Pushes the tank, where it stands now, out of the shapes it overlaps.
    virtual void PushOut() = 0;
    // Hull and gun headings, radians about world up.
    virtual void SetRotaion(float angle) = 0;
    virtual void SetGunRotaion(float angle) = 0;
    virtual void SendMove(GSProto::CSMessage& msg) = 0;
    // The move just made carries a shot along the gun angle `shootTheta`,
    // from where the tank now stands.
    virtual void ShotFired(float shootTheta) { (void)shootTheta; }
};

// How the player saw the battle at a shot: the heartbeat's round trip and
// how long ago the other tanks' shown places arrived (seconds).
struct ShotView {
    float pingTime = 0.0f;
    float viewDelay = 0.0f;
};

class MovePredictor {
public:
    using ServerMovePtr = std::shared_ptr<GSProto::CMD_MOVE_SC>;

    static constexpr float kMoveSpeed = rules::kMoveSpeed;

    // Input, set between frames.
    engine::Vector2 mMovementForward{0.0f, 0.0f};
    float mMovementInput = 0.0f;
    engine::Vector2 mGunMovementForward{0.0f, 0.0f};
    bool mbFire = false;

    void SetTankMove(engine::Vector2 nor);
    void SetTankMoveEnd() { mMovementInput = 0.0f; }
    void SetTankAttackMove(engine::Vector2 nor) { mGunMovementForward = nor; }
    // A shot goes out with the next move, carrying `view`.
    void Fire(ShotView view = {}) {
        mbFire = true;
        mShotView = view;
    }

    // Keeps the latest acknowledgement for the next frame. One that cannot
    // be used (a rejection without a position, a NaN or infinite value) is
    // refused, logged the first time, and the pending one stays. Returns
    // whether it was kept.
    bool SetServerMove(ServerMovePtr serverMove);
    void ClearServerMove() { mServerMove.reset(); }
    const ServerMovePtr& ServerMove() const { return mServerMove; }

    // Makes the move records (the local tank's first frame).
    void CreateRecords(std::size_t count = LocalMoveQueue::kRecordCount) { mMoves.Create(count); }

    // Index of the first waiting move the pending acknowledgement names; -1
    // when there is none or nothing matches.
    int getServerMoveIndex() const;

    // The local step of one frame of `dt` seconds.
    void LocalStep(float dt, IMoveBody& body);
    // Applies one move: displacement, push-out, headings.
    static void PerformMove(const ClientMoveSave& data, IMoveBody& body);

    float TimeStamp() const { return mTimeStamp; }
    const LocalMoveQueue& Moves() const { return mMoves; }

private:
    enum Reported : unsigned { kNoServerPos = 1u, kNotFinite = 2u };

    LocalMoveQueue mMoves;
    float mTimeStamp = 0.0f;
    ServerMovePtr mServerMove;
    unsigned mReported = 0;
    ShotView mShotView;
    // The outgoing move, reused so a frame's move costs no allocation.
    GSProto::CSMessage mSendMsg;
};

}  // namespace movement
