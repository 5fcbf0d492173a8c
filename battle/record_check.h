#pragma once

// Checks on records from the server, which is a peer: a value that would
// put NaN or infinity into a transform is refused, and each kind of refused
// record is logged once ("Bad Record|<kind>") so a flood stays quiet.

#include <cmath>
#include <limits>
#include <string_view>

#include "gsproto.pb.h"

namespace battle {

inline bool IsFinite(float v) { return std::isfinite(v); }
inline bool IsFinite(const GSProto::PBVector3& p) { return IsFinite(p.x()) && IsFinite(p.y()) && IsFinite(p.z()); }

bool IsValid(const GSProto::PlayerBase& p);
bool IsValid(const GSProto::PlayerAppear& p);
bool IsValid(const GSProto::BulletBaseInfo& b);
bool IsValid(const GSProto::ReplicateMoveItem& m);
bool IsValid(const GSProto::CMD_MOVE_SC& m);

// Logs the refusal of a record of this kind, the first time only.
void RefuseRecord(std::string_view kind);
// Forgets which kinds were logged. For test fixtures.
void ResetRefusedRecords();

// Counts fed by the server (kills, deaths) stop at the ends of int rather
// than wrap: a server may send any value.
inline int SaturatingAdd(int a, int b) {
    int sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

// Countdowns shown to the player never go below zero.
inline int NonNegative(int seconds) { return seconds < 0 ? 0 : seconds; }

}  // namespace battle
