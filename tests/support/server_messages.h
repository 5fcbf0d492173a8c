#pragma once

// Builders of the server's messages as the client holds them once decoded,
// for the suites, benchmarks and fuzzers that drive the client without a
// server. Every tank gets full health and heading 0.

#include <memory>
#include <string>
#include <vector>

#include "gsproto.pb.h"

namespace testsupport {

using MessagePtr = std::shared_ptr<GSProto::SCMessage>;

// A tank of a join reply's list of the others.
struct TankSpec {
    int handle = 0;
    std::string name = "bot";
    float x = 0.0f;
    float z = 0.0f;
    int colour = 0;
};

struct JoinSpec {
    int result = 0;  // anything else is a refusal, which carries no player
    int handle = 1;  // the local player's
    std::string name = "me";
    std::string uuid{};  // "uuid-<handle>" when empty
    float x = 0.0f;
    float z = 0.0f;
    int gameLeftTime = 0;  // 0 leaves it out
    std::vector<TankSpec> others{};
};

void SetVec(GSProto::PBVector3* v, float x, float y, float z);

MessagePtr Msg(int cmd);

// A player's full record; its uuid is "uuid-<handle>".
void FillBase(GSProto::PlayerBase* p, int handle, const std::string& name, float x = 0, float z = 0);

void FillAppear(GSProto::PlayerAppear* a, int handle, const std::string& name, float x = 0, float z = 0,
                int colour = 0);

// A bullet at height 0.5; a speed of 0 is left out.
void FillBullet(GSProto::BulletBaseInfo* b, int handle, float x, float z, float rot, float speed);

MessagePtr JoinReply(const JoinSpec& spec);

}  // namespace testsupport
