#pragma once

// The move acknowledgement frame, written byte by byte: every accepted move
// gets one, so it is built without reflection and without a copy, straight
// into the shared frame. The bytes are those the general encoder writes
// (EncodeFrame: fields in number order, an optional field at its default
// left out), which a test holds it to.

#include "server/frame.h"

#include <glm/vec3.hpp>

#include <optional>

namespace server {

struct MoveAck {
    bool mGood = true;
    float mTimeStamp = 0.0f;
    // A rejected move's correction: where the server has the tank.
    std::optional<glm::vec3> mServerPos;
    float mServerRotation = 0.0f;
};

// The SCMessage {iCmd CMD_MOVE, scMove} frame of `ack`.
Frame EncodeMoveAck(const MoveAck& ack);

}  // namespace server
