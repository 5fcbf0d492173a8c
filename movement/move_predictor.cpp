/*
 * Predicts the local tank's moves and reconciles them with the server. SetServerMove stores one
 * pending acknowledgement; LocalStep first consumes it, releasing and perhaps replaying waiting
 * moves, and then turns the frame's input into a new move that is applied, queued and sent. New
 * moves and replays both go through PerformMove, so a replay follows the same steps as the first
 * run.
 */
#include "movement/move_predictor.h"

#include <cmath>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "movement/move_angle.h"

namespace movement {

namespace {
constexpr std::string_view kTag = "movement";

bool Finite(const GSProto::PBVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }
}  // namespace

void MovePredictor::SetTankMove(engine::Vector2 nor) {
    mMovementInput = 1.0f;
    mMovementForward = nor;
}

bool MovePredictor::SetServerMove(ServerMovePtr serverMove) {
    if (!serverMove) return false;
    auto refuse = [this](Reported kind, const char* what) {
        if (!(mReported & kind)) {
            mReported |= kind;
            engine::Log::Warning(kTag, "acknowledgement refused: {}", what);
        }
        return false;
    };
    if (!serverMove->backgood()) {
        // Only a rejection is checked, since LocalStep reads the server's position and rotation
        // for no other kind.
        if (!serverMove->has_serverpos()) return refuse(kNoServerPos, "a rejection without serverPos");
        if (!Finite(serverMove->serverpos()) || !std::isfinite(serverMove->serverrotation())) {
            return refuse(kNotFinite, "a NaN or infinite serverPos or serverRotation");
        }
    }
    mServerMove = std::move(serverMove);
    return true;
}

int MovePredictor::getServerMoveIndex() const {
    if (!mServerMove) return -1;
    return mMoves.IndexOf(mServerMove->timestamp());
}

void MovePredictor::LocalStep(float dt, IMoveBody& body) {
    // Released before the replay, so the answered move is not applied again on top of the server's
    // position. A stamp that matches nothing gives -1 and releases none, but a rejection still
    // snaps the tank and replays the whole queue.
    mMoves.ReleaseThrough(getServerMoveIndex());
    if (mServerMove && !mServerMove->backgood()) {
        const GSProto::PBVector3& p = mServerMove->serverpos();
        engine::Log::Debug(kTag, "server corrected move {}; replaying {}", mServerMove->timestamp(),
                           mMoves.WaitingCount());
        body.SetPosition({p.x(), p.y(), p.z()});
        body.SetRotaion(mServerMove->serverrotation());
        for (std::size_t i = 0; i < mMoves.WaitingCount(); ++i) PerformMove(mMoves.Waiting(i), body);
    }
    // Only the last acknowledgement of a frame counts: releasing through it
    // covers the earlier ones.
    mServerMove.reset();

    if (mMovementInput * kMoveSpeed == 0.0f && !mbFire) return;

    TB_ASSERT(mMoves.IsCreated(), "the local step needs its move records");
    // A negative or NaN frame time counts as 0, which keeps the move clock from running back or
    // turning NaN.
    dt = dt > 0.0f ? dt : 0.0f;
    mTimeStamp += dt;
    ClientMoveSave& record = mMoves.Acquire();
    record.deltaTime = dt;
    GSProto::MoveSave& save = record.saveData;
    save.set_timestamp(mTimeStamp);
    save.set_speed(mMovementInput * kMoveSpeed);
    save.set_rotation(MoveAngle(mMovementForward));
    save.set_bfire(mbFire);
    save.set_shootrotation(MoveAngle(mGunMovementForward));
    if (mbFire) {
        save.set_pingtime(mShotView.pingTime);
        save.set_viewdelay(mShotView.viewDelay);
    } else {
        // Records are reused, so an earlier shot's values would otherwise go out with this move.
        save.clear_pingtime();
        save.clear_viewdelay();
    }
    mbFire = false;
    PerformMove(record, body);
    // Read after PerformMove, so the position sent already includes the push-out.
    const engine::Vector3 at = body.Position();
    GSProto::PBVector3* resultPos = save.mutable_resultpos();
    resultPos->set_x(at.x);
    resultPos->set_y(at.y);
    resultPos->set_z(at.z);
    mMoves.PushWaiting(record);
    if (save.bfire()) body.ShotFired(save.shootrotation());

    // Cleared, not rebuilt: its sub-records keep their memory.
    GSProto::CSMessage& msg = mSendMsg;
    msg.Clear();
    msg.set_icmd(GSProto::CMD_MOVE);
    *msg.mutable_move()->add_szmovelist() = save;
    body.SendMove(msg);
}

void MovePredictor::PerformMove(const ClientMoveSave& data, IMoveBody& body) {
    const GSProto::MoveSave& save = data.saveData;
    body.SetPosition(rules::MoveStep(body.Position(), save.speed(), save.rotation(), data.deltaTime));
    body.PushOut();
    // For input (0, 1) the move angle is pi/2 and the hull heading -pi/2.
    body.SetRotaion(-save.rotation());
    body.SetGunRotaion(-save.shootrotation());
}

}  // namespace movement
