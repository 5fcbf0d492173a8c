#pragma once

// Where the game logic sends its frames: the network server in a run, a
// recording fake in tests.

#include "server/frame.h"
#include "server/player.h"

#include <string_view>

namespace server {

enum class FrameKind {
    Normal,
    Ack,    // a move acknowledgement: may be held back to test the client's netcode
    Reply,  // an answer the sender times (a ping echo): written without waiting for a tick
};

class Outbox {
public:
    virtual ~Outbox() = default;
    virtual void Send(SessionId session, const Frame& frame, FrameKind kind) = 0;
    // Closes the connection later, never from inside this call.
    virtual void Drop(SessionId session, std::string_view reason) = 0;
};

}  // namespace server
