/*
 * Tests server records for NaN and infinity and reports refused kinds. The IsValid overloads look
 * at the fields that end up in positions, rotations, speeds or timing, and leave counts and names
 * alone. RefuseRecord just logs; the caller has to skip the record.
 */
#include "battle/record_check.h"

#include <set>
#include <string>

#include "engine/core/log.h"

namespace battle {

namespace {

// The transparent comparator lets RefuseRecord search with a string_view without building a string
// first.
std::set<std::string, std::less<>>& Logged() {
    static std::set<std::string, std::less<>> logged;
    return logged;
}

}  // namespace

bool IsValid(const GSProto::PlayerBase& p) {
    return IsFinite(p.pos()) && IsFinite(p.rotation()) && IsFinite(p.shootrotation());
}

bool IsValid(const GSProto::PlayerAppear& p) {
    return IsFinite(p.pos()) && IsFinite(p.rotation()) && IsFinite(p.shootrotation());
}

bool IsValid(const GSProto::BulletBaseInfo& b) {
    return IsFinite(b.pos()) && IsFinite(b.rotation()) && IsFinite(b.speed());
}

bool IsValid(const GSProto::ReplicateMoveItem& m) {
    // A move without a position is accepted; one that is present must be finite in all three
    // coordinates.
    return (!m.has_pos() || IsFinite(m.pos())) && IsFinite(m.deltatime()) && IsFinite(m.rotation()) &&
           IsFinite(m.shootrotation());
}

bool IsValid(const GSProto::CMD_MOVE_SC& m) {
    return (!m.has_serverpos() || IsFinite(m.serverpos())) && IsFinite(m.serverrotation()) &&
           IsFinite(m.timestamp());
}

void RefuseRecord(std::string_view kind) {
    if (Logged().find(kind) != Logged().end()) return;
    Logged().emplace(kind);
    engine::Log::Warning("battle", "Bad Record|{}", kind);
}

void ResetRefusedRecords() { Logged().clear(); }

}  // namespace battle
