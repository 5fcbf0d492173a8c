// The hand-written acknowledgement against the general encoder: the same
// bytes for every shape an acknowledgement takes, defaults and odd floats
// included.

#include "server/move_ack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace servertest {

using namespace server;

namespace {

// What Match once built and encoded by reflection.
Frame Reflective(const MoveAck& ack) {
    GSProto::SCMessage msg;
    msg.set_icmd(GSProto::CMD_MOVE);
    // Taking the mutable body marks it present, so it is encoded even when the fields inside are
    // left at their defaults.
    auto* body = msg.mutable_scmove();
    body->set_backgood(ack.mGood);
    body->set_timestamp(ack.mTimeStamp);
    // Rotation goes out only together with a position. Without mServerPos the ack's
    // mServerRotation is ignored, whatever it holds.
    if (ack.mServerPos) {
        // The mutable call creates the position submessage even when x, y and z are all zero, so a
        // tank at the origin still differs from no position at all.
        body->mutable_serverpos()->set_x(ack.mServerPos->x);
        body->mutable_serverpos()->set_y(ack.mServerPos->y);
        body->mutable_serverpos()->set_z(ack.mServerPos->z);
        body->set_serverrotation(ack.mServerRotation);
    }
    return EncodeFrame(msg);
}

}  // namespace

TEST(MoveAck, BytesAreThoseOfTheGeneralEncoder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        bool good;
        float timeStamp;
        std::optional<glm::vec3> pos;
        float rotation;
    };
    const Case cases[] = {
        {true, 0.5f, std::nullopt, 0.0f},
        {true, 0.0f, std::nullopt, 0.0f},
        {true, -0.0f, std::nullopt, 0.0f},
        {true, nan, std::nullopt, 0.0f},
        {true, 1e30f, std::nullopt, 0.0f},
        {false, 12.25f, glm::vec3{1.5f, 0.5f, -3.0f}, 1.25f},
        {false, 12.25f, glm::vec3{0.0f, 0.0f, 0.0f}, 0.0f},   // rotation at its default: left out
        {false, 3.0f, glm::vec3{-0.0f, 0.0f, -0.0f}, -0.0f},  // -0 counts as the default
        {false, 3.0f, glm::vec3{nan, inf, -inf}, nan},
        {false, 7.0f, glm::vec3{100.0f, 0.5f, -100.0f}, -3.1415927f},
    };
    for (const Case& c : cases) {
        MoveAck ack;
        ack.mGood = c.good;
        ack.mTimeStamp = c.timeStamp;
        ack.mServerPos = c.pos;
        ack.mServerRotation = c.rotation;
        const Frame expected = Reflective(ack);
        const Frame actual = EncodeMoveAck(ack);
        // A Frame is dereferenced like a pointer below, so both are checked first.
        ASSERT_TRUE(expected && actual);
        // Comparing encoded bytes also works for the NaN cases, where comparing decoded floats
        // would fail because NaN never equals itself.
        EXPECT_EQ(*actual, *expected) << "good " << c.good << " ts " << c.timeStamp << " rotation " << c.rotation;
    }
}

TEST(MoveAck, DecodesToWhatWasAcknowledged) {
    MoveAck ack;
    ack.mGood = false;
    ack.mTimeStamp = 4.5f;
    ack.mServerPos = glm::vec3{2.0f, 0.5f, -6.0f};
    ack.mServerRotation = 0.75f;
    const Frame frame = EncodeMoveAck(ack);
    // Two bytes must be there before the prefix is read, and size() - 2 below would wrap around on
    // a shorter frame.
    ASSERT_GE(frame->size(), 2u);
    // The length prefix is big-endian and counts its own two bytes: 0x00 0x1A would mean 26 bytes
    // in all, 24 of them payload. The uint8_t casts keep a byte of 0x80 or more from turning
    // negative.
    EXPECT_EQ(static_cast<size_t>((static_cast<uint8_t>((*frame)[0]) << 8) | static_cast<uint8_t>((*frame)[1])),
              frame->size());
    GSProto::SCMessage msg;
    ASSERT_TRUE(msg.ParseFromArray(frame->data() + 2, static_cast<int>(frame->size() - 2)));
    EXPECT_EQ(msg.icmd(), GSProto::CMD_MOVE);
    EXPECT_FALSE(msg.scmove().backgood());
    // Exact comparison is fine here: 4.5, -6 and 0.75 have exact float representations.
    EXPECT_EQ(msg.scmove().timestamp(), 4.5f);
    EXPECT_EQ(msg.scmove().serverpos().z(), -6.0f);
    EXPECT_EQ(msg.scmove().serverrotation(), 0.75f);
}

}  // namespace servertest
