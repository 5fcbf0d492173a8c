// Prediction and reconciliation are deterministic: a recorded session (the
// player's input frame by frame, the server's acknowledgements, rejections
// and a remote tank's replicated moves) replayed through the real movement
// controllers among bricks gives the same final state, bit for bit, as the
// stored hash. A change to movement, push-out, physics or the move clock
// changes the hash; when such a change is meant, the test prints the new
// value to store.
//
// The arithmetic is plain IEEE single precision with no contraction (the
// build passes -ffp-contract=off), so optimised and sanitizer builds agree.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <deque>

#include "controller_fixture.h"

namespace movementtest {
namespace {

using battletest::Msg;
using battletest::SetVec;

// FNV-1a over the exact bits of what the session produced.
class StateHash {
public:
    void Add(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            mHash ^= (v >> (8 * i)) & 0xffu;
            mHash *= 0x100000001b3ull;
        }
    }
    void Add(float f) { Add(std::bit_cast<uint32_t>(f)); }
    void Add(const engine::Vector3& v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    uint64_t Value() const { return mHash; }

private:
    uint64_t mHash = 0xcbf29ce484222325ull;
};

// One stretch of the recorded session: for `frames` frames the left stick
// is held along `move` (zero: let go), the right stick along `aim`, and a
// shot is fired every `fireEvery` frames (0: none).
struct Segment {
    int frames;
    engine::Vector2 move;
    engine::Vector2 aim;
    int fireEvery = 0;
};

// Drives into and along the bricks, stops, turns, fires, reverses.
constexpr std::array kSession{
    Segment{.frames = 45, .move = {1.0f, 0.0f}, .aim = {1.0f, 0.0f}},
    Segment{.frames = 30, .move = {0.70710677f, 0.70710677f}, .aim = {0.0f, 1.0f}, .fireEvery = 9},
    Segment{.frames = 12, .move = {0.0f, 0.0f}, .aim = {-1.0f, 0.3f}, .fireEvery = 4},
    Segment{.frames = 60, .move = {-0.6f, 0.8f}, .aim = {-0.6f, 0.8f}},
    Segment{.frames = 25, .move = {0.0f, -1.0f}, .aim = {0.2f, -0.9f}, .fireEvery = 7},
    Segment{.frames = 40, .move = {0.9f, -0.43588989f}, .aim = {1.0f, 0.0f}},
    Segment{.frames = 18, .move = {-1.0f, 0.0f}, .aim = {-1.0f, 0.0f}, .fireEvery = 6},
};
// Frame times cycle through these, as a real frame loop's vary.
constexpr std::array kFrameTimes{0.016f, 0.017f, 0.0166f, 0.02f, 0.033f, 0.015f};
// The server acknowledges each move this many frames after it was sent and
// rejects every 37th, seeing the tank a little off.
constexpr int kAckDelayFrames = 6;
constexpr int kRejectEvery = 37;
// The hash of the recorded session's final state; see the file comment.
constexpr uint64_t kExpectedHash = 0xb3eb16e025cf46d9ull;

class DeterminismTest : public ControllerTest {};

TEST_F(DeterminismTest, ARecordedSessionReplaysToTheSameStateBitForBit) {
    StartMatch({{7, "bot"}});
    Ref<battle::TankActor> local = Tank(kLocal);
    Ref<battle::TankActor> remote = Tank(7);
    Ref<CustomCharacterController> ctl = Controller(kLocal);
    Brick(4.0f, 2.0f, {2, 1, 2});
    Brick(2.0f, 6.0f, {2, 1, 2}, 30.0f);
    Brick(-3.0f, 4.0f, {1, 1, 6}, 45.0f);
    local->SetBulletCount(8, 8);
    Sent();

    StateHash hash;
    struct Pending {
        int dueFrame;
        float timeStamp;
        engine::Vector3 pos;
        int index;
    };
    std::deque<Pending> acks;
    int frame = 0, moveIndex = 0;
    float remoteX = 10.0f;

    for (const Segment& seg : kSession) {
        for (int i = 0; i < seg.frames; ++i, ++frame) {
            if (seg.move.x != 0.0f || seg.move.y != 0.0f) {
                ctl->SetTankMove(seg.move);
            } else {
                ctl->SetTankMoveEnd();
            }
            ctl->SetTankAttackMove(seg.aim);
            if (seg.fireEvery > 0 && i % seg.fireEvery == 0) {
                local->SetBulletCount(8, 8);
                ctl->SetTankAttackEnd();
            }
            // The server's stream for this frame.
            while (!acks.empty() && acks.front().dueFrame <= frame) {
                const Pending a = acks.front();
                acks.pop_front();
                auto m = Msg(GSProto::CMD_MOVE);
                auto* sc = m->mutable_scmove();
                sc->set_timestamp(a.timeStamp);
                const bool reject = a.index % kRejectEvery == kRejectEvery - 1;
                sc->set_backgood(!reject);
                if (reject) {
                    SetVec(sc->mutable_serverpos(), a.pos.x - 0.05f, 0.0f, a.pos.z + 0.03f);
                    sc->set_serverrotation(0.5f);
                }
                Send(m);
            }
            if (frame % 3 == 0) {
                remoteX += 0.12f;
                auto m = Msg(GSProto::CMD_REPLICATE_MOVE);
                auto* item = m->mutable_screplicatemove()->add_szmovelist();
                item->set_entityhandle(7);
                item->set_deltatime(0.05f);
                SetVec(item->mutable_pos(), remoteX, 0.0f, 0.01f * static_cast<float>(frame % 17));
                item->set_rotation(0.001f * static_cast<float>(frame));
                Send(m);
            }

            Frames(1, kFrameTimes[static_cast<size_t>(frame) % kFrameTimes.size()]);

            for (const GSProto::CSMessage& sent : Sent()) {
                for (const GSProto::MoveSave& move : sent.move().szmovelist()) {
                    const engine::Vector3 pos{move.resultpos().x(), move.resultpos().y(), move.resultpos().z()};
                    hash.Add(move.timestamp());
                    hash.Add(pos);
                    hash.Add(move.rotation());
                    hash.Add(move.shootrotation());
                    hash.Add(static_cast<uint32_t>(move.bfire()));
                    acks.push_back({frame + kAckDelayFrames, move.timestamp(), pos, moveIndex++});
                }
            }
        }
    }

    hash.Add(Pos(local));
    hash.Add(local->mAngle);
    hash.Add(ctl->Predictor().TimeStamp());
    hash.Add(static_cast<uint32_t>(ctl->Predictor().Moves().WaitingCount()));
    hash.Add(Pos(remote));
    hash.Add(remote->mAngle);
    hash.Add(static_cast<uint32_t>(moveIndex));

    EXPECT_GT(moveIndex, 200);  // the session really drove
    if (hash.Value() != kExpectedHash) {
        std::printf("determinism: the session's hash is 0x%016llx\n",
                    static_cast<unsigned long long>(hash.Value()));
    }
    EXPECT_EQ(hash.Value(), kExpectedHash);
}

}  // namespace
}  // namespace movementtest
