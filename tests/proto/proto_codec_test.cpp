/*
 * Checks the codec at byte level: what it writes for given messages, what it accepts and refuses,
 * and how long a shared nested record keeps its message alive. Small helpers turn messages into
 * byte vectors and back, so expectations can be written as literal wire bytes. A key byte there is
 * the field number times 8 plus the wire type, followed by the value. Changing a field number, a
 * command value or the rule for leaving out defaults therefore breaks these tests.
 */
#include "proto/proto_codec.h"

#include <gtest/gtest.h>

#include <cmath>

namespace prototest {

using GSProto::CSMessage;
using GSProto::SCMessage;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

template <typename M>
std::vector<uint8_t> Encoded(M& m) {
    std::string out;
    // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a failed encode
    // the caller goes on with whatever is in out.
    EXPECT_TRUE(proto::Encode(m, out));
    return Bytes(out);
}

template <typename M>
bool DecodeBytes(const std::vector<uint8_t>& b, M& m, std::string* err = nullptr) {
    return proto::Decode(std::span<const unsigned char>(b.data(), b.size()), m, err);
}

void SetVec(GSProto::PBVector3* v, float x, float y, float z) {
    v->set_x(x);
    v->set_y(y);
    v->set_z(z);
}

TEST(ProtoCodec, PingIsThreeBytes) {
    CSMessage m;
    m.set_icmd(GSProto::CMD_PING);
    // 0x08 is field 1 as a varint. 0x9C 0x4E carries 28 + 78 * 128 = 10012, low seven bits first.
    EXPECT_EQ(Encoded(m), (std::vector<uint8_t>{0x08, 0x9C, 0x4E}));
}

TEST(ProtoCodec, EmptyUserIdIsLeftOut) {
    CSMessage m;
    m.set_icmd(GSProto::CMD_FAST_JOINGAME);
    m.mutable_fastjoingame()->set_strname("ab");
    // Setting the field marks it as present even though the text is empty, so leaving it out is
    // the codec's doing.
    m.mutable_fastjoingame()->set_struseruuid("");
    // iCmd, then the body {tag 1 "ab"} only.
    EXPECT_EQ(Encoded(m),
              (std::vector<uint8_t>{0x08, 0x91, 0x4E, 0x12, 0x04, 0x0A, 0x02, 'a', 'b'}));
    EXPECT_TRUE(m.fastjoingame().struseruuid().empty());
}

TEST(ProtoCodec, OptionalFieldsAtTheirDefaultAreLeftOut) {
    GSProto::PlayerAppear p;
    p.set_objecthandle(3);
    p.set_strnickname("n");
    SetVec(p.mutable_pos(), 1, 2, 3);
    p.set_rotation(0);
    p.set_ihp(0);
    p.set_imaxhp(100);
    p.set_shootrotation(-0.0f);  // -0.0 counts as the default too
    p.set_killcount(0);
    p.set_deathcount(0);
    p.set_colorid(0);
    const auto b = Encoded(p);
    GSProto::PlayerAppear bare;
    bare.set_objecthandle(3);
    bare.set_strnickname("n");
    SetVec(bare.mutable_pos(), 1, 2, 3);
    bare.set_rotation(0);
    bare.set_ihp(0);
    bare.set_imaxhp(100);
    // The reference message never touches the four optional fields, so equal bytes prove that a
    // field set to its default and an unset one look the same on the wire.
    EXPECT_EQ(b, Encoded(bare));  // no tags 7 to 10
    GSProto::PlayerAppear back;
    ASSERT_TRUE(DecodeBytes(b, back));
    EXPECT_EQ(back.killcount(), 0);
    EXPECT_EQ(back.deathcount(), 0);
    EXPECT_EQ(back.colorid(), 0);
    EXPECT_EQ(back.shootrotation(), 0.0f);
    // Required fields are written even at zero.
    EXPECT_TRUE(back.has_rotation());
    EXPECT_TRUE(back.has_ihp());
}

TEST(ProtoCodec, RequiredVectorAtOriginIsFifteenBytes) {
    GSProto::PBVector3 v;
    SetVec(&v, 0, 0, 0);
    // Three floats, each one key byte and four value bytes: 3 * 5 = 15. Required zeros are not
    // dropped.
    EXPECT_EQ(Encoded(v).size(), 15u);
}

TEST(ProtoCodec, MoveListUsesTagThreeAndDefaultsVanish) {
    CSMessage m;
    m.set_icmd(GSProto::CMD_MOVE);
    auto* save = m.mutable_move()->add_szmovelist();
    save->set_timestamp(0.5f);
    SetVec(save->mutable_resultpos(), 1, 0, 2);
    save->set_speed(0);
    save->set_rotation(0);
    save->set_bfire(false);
    save->set_shootrotation(0);
    const auto b = Encoded(m);
    // envelope: 08 92 4E, 1A len, then move { 1A len { 0D ts, 12 len pos } }
    ASSERT_GE(b.size(), 7u);
    // b[0] to b[2] hold iCmd and 0x1A is 3 * 8 + 2, field 3 with a length. The inner record is 22
    // bytes and the move body 24, so each length fits in one byte and the inner key lands at b[5].
    EXPECT_EQ(b[3], 0x1A);
    EXPECT_EQ(b[5], 0x1A);
    std::string bodyBytes;
    // Uses protobuf's own serialiser on the same record after Encoded has run, so the defaults
    // must be gone from the message itself and not just from the codec's output.
    save->SerializeToString(&bodyBytes);
    EXPECT_EQ(bodyBytes.size(), 5u + 2u + 15u);  // timeStamp and resultPos only
    EXPECT_EQ(static_cast<uint8_t>(bodyBytes[0]), 0x0D);
    EXPECT_EQ(static_cast<uint8_t>(bodyBytes[5]), 0x12);
}

TEST(ProtoCodec, ReliveDelayHasTagFour) {
    GSProto::CMD_DEATH_SC d;
    d.set_entityhandle(7);
    d.set_killerhandle(7);
    d.set_irelivetime(5);
    // 0x20 is 4 * 8 + 0, field 4 as a varint; field 3 does not appear.
    EXPECT_EQ(Encoded(d), (std::vector<uint8_t>{0x08, 0x07, 0x10, 0x07, 0x20, 0x05}));
}

TEST(ProtoCodec, UnknownTagsAreSkipped) {
    SCMessage m;
    m.set_icmd(GSProto::CMD_PING);
    auto b = Encoded(m);
    // Copied before the unknown fields go on, as the result expected from Discard. Their keys
    // exceed 127 and take two bytes each: 20 * 8 = 160 is A0 01, and 21 * 8 + 2 = 170 is AA 01.
    const auto plain = b;
    // tag 20 varint 5, and tag 21 length-delimited "xy"
    for (int x : {0xA0, 0x01, 0x05, 0xAA, 0x01, 0x02, int('x'), int('y')})
        b.push_back(static_cast<uint8_t>(x));
    // Kept by default (cheap), dropped on request; readers see neither.
    SCMessage kept;
    ASSERT_TRUE(DecodeBytes(b, kept));
    EXPECT_EQ(kept.icmd(), GSProto::CMD_PING);
    EXPECT_EQ(Encoded(kept), b);
    SCMessage back;
    ASSERT_TRUE(proto::Decode(std::span<const unsigned char>(b.data(), b.size()), back, nullptr,
                              proto::UnknownFields::Discard));
    EXPECT_EQ(back.icmd(), GSProto::CMD_PING);
    EXPECT_EQ(Encoded(back), plain);
}

TEST(ProtoCodec, JoinReplyListsExistEmpty) {
    SCMessage m;
    m.set_icmd(GSProto::CMD_FAST_JOINGAME);
    m.mutable_scfastjoingame()->set_iresult(0);
    SCMessage back;
    ASSERT_TRUE(DecodeBytes(Encoded(m), back));
    EXPECT_EQ(back.scfastjoingame().otherplayerlist_size(), 0);
    EXPECT_EQ(back.scfastjoingame().szbulletlist_size(), 0);
    // An absent nested record can be told from an empty one, whereas a list with no entries simply
    // has size 0.
    EXPECT_FALSE(back.scfastjoingame().has_playerinfo());
}

TEST(ProtoCodec, RejectsMissingRequiredAndBrokenInput) {
    std::string err;
    SCMessage m;
    // No bytes is well-formed protobuf, so only the missing required field can make this fail, and
    // the error must name it.
    EXPECT_FALSE(DecodeBytes({}, m, &err));
    EXPECT_NE(err.find("iCmd"), std::string::npos) << err;

    // A nested record without its required fields.
    EXPECT_FALSE(DecodeBytes({0x08, 0x92, 0x4E, 0x1A, 0x00}, m, &err));
    EXPECT_NE(err.find("scMove"), std::string::npos) << err;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // In order: 0x9C announces another byte that never comes; 0x09 promises nine bytes where one
    // is left; 0x0F is field 1 with wire type 7, which does not exist; and key 0x00 gives field
    // number 0, which is not allowed.
    const Case broken[] = {
        {"truncated varint", {0x08, 0x9C}},
        {"length past the end", {0x08, 0x01, 0x12, 0x09, 0x08}},
        {"wire type 7", {0x0F, 0x01}},
        {"field number 0", {0x00, 0x01}},
    };
    for (const auto& c : broken) {
        SCMessage x;
        EXPECT_FALSE(DecodeBytes(c.bytes, x, &err)) << c.what;
    }
    // Writing also refuses a record that lacks a required field.
    CSMessage empty;
    std::string out;
    EXPECT_FALSE(proto::Encode(empty, out));
    // A refused message leaves no partial bytes behind that a caller might send.
    EXPECT_TRUE(out.empty());
}

TEST(ProtoCodec, NestedRecordsShareTheirMessage) {
    std::weak_ptr<SCMessage> watch;
    std::shared_ptr<GSProto::PlayerBase> player;
    {
        auto msg = std::make_shared<SCMessage>();
        msg->set_icmd(GSProto::CMD_RELIVE);
        msg->mutable_screlive()->mutable_playerinfo()->set_killcount(1);
        watch = msg;
        // The pointer addresses the nested record but shares ownership of the whole message, so
        // once msg leaves this block the player alone keeps it alive.
        player = proto::Share(msg, msg->mutable_screlive()->mutable_playerinfo());
    }
    EXPECT_FALSE(watch.expired());
    player->set_killcount(player->killcount() + 1);
    // The parent sees 1 + 1 = 2, so the player is the record inside the message and not a copy.
    EXPECT_EQ(watch.lock()->screlive().playerinfo().killcount(), 2);
    player.reset();
    EXPECT_TRUE(watch.expired());
}

}  // namespace

}  // namespace prototest
