#include "server/move_ack.h"

#include <cstring>

namespace server {

namespace {

// Protocol Buffers wire format: a key is (field number << 3) | wire type.
constexpr uint8_t kVarint = 0;
constexpr uint8_t kLengthDelimited = 2;
constexpr uint8_t kFixed32 = 5;

constexpr uint8_t Key(int field, uint8_t type) { return static_cast<uint8_t>((field << 3) | type); }

constexpr size_t VarintSize(uint32_t v) {
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

constexpr size_t kFloatField = 5;  // key and four bytes
constexpr size_t kVectorBody = 3 * kFloatField;

class Writer {
public:
    explicit Writer(char* at) : mAt(reinterpret_cast<uint8_t*>(at)) {}
    void Byte(uint8_t b) { *mAt++ = b; }
    void Varint(uint32_t v) {
        while (v >= 0x80) {
            Byte(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        Byte(static_cast<uint8_t>(v));
    }
    void Float(int field, float f) {
        Byte(Key(field, kFixed32));
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof(bits));
        for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(bits >> (8 * i)));
    }

private:
    uint8_t* mAt;
};

}  // namespace

Frame EncodeMoveAck(const MoveAck& ack) {
    // An optional field holding its default is left out; == counts -0 as 0.
    const bool rotation = !(ack.mServerRotation == 0.0f);
    // Every nested record here is shorter than 128 bytes: one length byte.
    const size_t body = 2 + kFloatField + (ack.mServerPos ? 2 + kVectorBody : 0) + (rotation ? kFloatField : 0);
    const uint32_t cmd = static_cast<uint32_t>(GSProto::CMD_MOVE);
    const size_t total = 2 + 1 + VarintSize(cmd) + 2 + body;

    auto frame = std::make_shared<std::string>(total, '\0');
    Writer w(frame->data());
    w.Byte(static_cast<uint8_t>(total >> 8));
    w.Byte(static_cast<uint8_t>(total & 0xff));
    w.Byte(Key(GSProto::SCMessage::kICmdFieldNumber, kVarint));
    w.Varint(cmd);
    w.Byte(Key(GSProto::SCMessage::kScMoveFieldNumber, kLengthDelimited));
    w.Byte(static_cast<uint8_t>(body));
    // Required fields are always written.
    w.Byte(Key(GSProto::CMD_MOVE_SC::kBAckGoodFieldNumber, kVarint));
    w.Byte(ack.mGood ? 1 : 0);
    w.Float(GSProto::CMD_MOVE_SC::kTimeStampFieldNumber, ack.mTimeStamp);
    if (ack.mServerPos) {
        w.Byte(Key(GSProto::CMD_MOVE_SC::kServerPosFieldNumber, kLengthDelimited));
        w.Byte(static_cast<uint8_t>(kVectorBody));
        w.Float(GSProto::PBVector3::kXFieldNumber, ack.mServerPos->x);
        w.Float(GSProto::PBVector3::kYFieldNumber, ack.mServerPos->y);
        w.Float(GSProto::PBVector3::kZFieldNumber, ack.mServerPos->z);
    }
    if (rotation) w.Float(GSProto::CMD_MOVE_SC::kServerRotationFieldNumber, ack.mServerRotation);
    return frame;
}

}  // namespace server
