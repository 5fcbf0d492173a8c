#pragma once

// What others call on a tank's movement controller: the battle world hands
// it the server's records, the HUD its sticks' input. The controller lives
// in the movement module and derives from this; the tank actor and the HUD
// find it on the tank's object with GetComponent<ITankMovement>().
//
// Records are the decoded protocol objects, shared with their message.

#include <glm/vec2.hpp>

#include <memory>

#include "engine/core/behaviour.h"
#include "gsproto.pb.h"

namespace world {

class ITankMovement : public engine::Behaviour {
public:
    // The latest server acknowledgement of the local tank's moves; a newer
    // one replaces one not used yet.
    virtual void SetServerMove(std::shared_ptr<GSProto::CMD_MOVE_SC> serverMove) = 0;
    // Queues a server-replicated move of a remote tank.
    virtual void AddSimulateMove(std::shared_ptr<GSProto::ReplicateMoveItem> simMove) = 0;
    // Drops the replay state and the pending acknowledgement (at revive).
    virtual void onSelfDeath() = 0;
    // Drops a shot that has not gone out yet (at death).
    virtual void DropShot() = 0;
    // Shows the spawn effect for 2 seconds.
    virtual void PlayBornEffect() = 0;
    // Hides the spawn effect.
    virtual void Hidden() = 0;

    // The local tank's input, from the sticks or the keyboard and mouse:
    // the drive stick's direction and its release, the aim stick's
    // direction, and its release, which fires when a shell is left.
    virtual void SetTankMove(glm::vec2 nor) = 0;
    virtual void SetTankMoveEnd() = 0;
    virtual void SetTankAttackMove(glm::vec2 nor) = 0;
    virtual void SetTankAttackEnd() = 0;

protected:
    ITankMovement() = default;
};

}  // namespace world
