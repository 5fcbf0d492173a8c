#pragma once

// One predicted move of the local tank: the record as sent, and the frame
// time it covers. Records are made once and reused.

#include "gsproto.pb.h"

namespace movement {

struct ClientMoveSave {
    GSProto::MoveSave saveData;
    float deltaTime = 0.0f;
};

}  // namespace movement
