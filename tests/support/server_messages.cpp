/*
 * Fills protobuf messages in place, field by field, for code that takes the server's messages
 * already decoded. JoinReply starts from Msg, then uses FillBase for the local player and
 * FillAppear for each of the others. These two and FillBullet set positions through SetVec, with
 * tanks at height 0.
 */
#include "tests/support/server_messages.h"

namespace testsupport {

void SetVec(GSProto::PBVector3* v, float x, float y, float z) {
    v->set_x(x);
    v->set_y(y);
    v->set_z(z);
}

MessagePtr Msg(int cmd) {
    auto m = std::make_shared<GSProto::SCMessage>();
    m->set_icmd(cmd);
    return m;
}

void FillBase(GSProto::PlayerBase* p, int handle, const std::string& name, float x, float z) {
    p->set_struseruuid("uuid-" + std::to_string(handle));
    p->set_entityhandle(handle);
    p->set_strnickname(name);
    SetVec(p->mutable_pos(), x, 0, z);
    p->set_rotation(0);
    p->set_ihp(100);
    p->set_imaxhp(100);
}

void FillAppear(GSProto::PlayerAppear* a, int handle, const std::string& name, float x, float z, int colour) {
    a->set_objecthandle(handle);
    a->set_strnickname(name);
    SetVec(a->mutable_pos(), x, 0, z);
    a->set_rotation(0);
    a->set_ihp(100);
    a->set_imaxhp(100);
    a->set_colorid(colour);
}

void FillBullet(GSProto::BulletBaseInfo* b, int handle, float x, float z, float rot, float speed) {
    b->set_bullethandle(handle);
    SetVec(b->mutable_pos(), x, 0.5f, z);
    b->set_rotation(rot);
    if (speed != 0) b->set_speed(speed);
}

MessagePtr JoinReply(const JoinSpec& spec) {
    auto m = Msg(GSProto::CMD_FAST_JOINGAME);
    auto* sc = m->mutable_scfastjoingame();
    sc->set_iresult(spec.result);
    if (spec.result != 0) return m;
    auto* self = sc->mutable_playerinfo();
    FillBase(self, spec.handle, spec.name, spec.x, spec.z);
    // FillBase has already written the default, such as "uuid-1" for handle 1, so a given uuid
    // must be set after it to win.
    if (!spec.uuid.empty()) self->set_struseruuid(spec.uuid);
    if (spec.gameLeftTime != 0) self->set_gamelefttime(spec.gameLeftTime);
    for (const TankSpec& t : spec.others) {
        // The add call appends an empty entry and returns a pointer to it, so the tank is filled
        // inside the message itself.
        FillAppear(sc->add_otherplayerlist(), t.handle, t.name, t.x, t.z, t.colour);
    }
    return m;
}

}  // namespace testsupport
