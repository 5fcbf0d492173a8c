#pragma once

// What the battle world calls on a tank's movement controller. The
// controller lives in a higher module and derives from this; the tank
// actor finds it on its own object with GetComponent<ITankMovement>().
//
// Records are the decoded protocol objects, shared with their message.

#include <memory>

#include "engine/core/behaviour.h"
#include "gsproto.pb.h"

namespace battle {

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

protected:
    ITankMovement() = default;
};

}  // namespace battle
