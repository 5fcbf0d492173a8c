/*
 * Feeds a Lobby frames, both well-formed and broken, and checks three results: the replies
 * recorded for each session, the lines logged and the sessions dropped. Frames go in through
 * World's Send, or through SendBytes when the payload must not be a valid message. Replies pile up
 * in the outbox, so a test clears it after its joins when it later counts or expects none. A
 * Log::Capture has to be in place before the frames whose lines it counts.
 */
#include "engine/core/log.h"
#include "world.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace servertest {

using namespace server;

namespace {

using engine::Log;

constexpr SessionId kA = 1, kB = 2;

// The span only borrows the string's bytes for the call. Its length comes from size(), so an empty
// payload goes through as a frame of zero bytes.
void SendBytes(World& w, SessionId s, const std::string& payload) {
    w.lobby.OnFrame(s, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
}

TEST(Lobby, PingAndServerListAreAnsweredAtOnce) {
    World w;
    w.lobby.OnConnect(kA);  // no join needed
    w.Send(kA, Bodiless(GSProto::CMD_PING));
    ASSERT_EQ(w.out.Of(kA).size(), 1u);
    const GSProto::SCMessage& echo = w.out.Of(kA)[0];
    EXPECT_EQ(echo.icmd(), GSProto::CMD_PING);
    // Even an empty body would add at least two bytes, its tag and its length.
    EXPECT_EQ(echo.ByteSizeLong(), 3u);  // iCmd only: no body
    w.Send(kA, Bodiless(GSProto::CMD_GET_RSLIST));
    EXPECT_EQ(w.Last(kA, GSProto::CMD_GET_RSLIST).scrslist().sziplist_size(), 1);

    // The server list is set at construction, so this needs a second lobby. It gets its own
    // outbox, and its frame is built by hand because w.Send reaches only w.lobby.
    RecordingOutbox out;
    Lobby router(w.arena, out, LobbyConfig{.mMatch = {}, .mSeed = 1, .mServerList = {"10.0.0.7", "game.example"}});
    router.OnConnect(kA);
    GSProto::CSMessage ask = Bodiless(GSProto::CMD_GET_RSLIST);
    const std::string p = Payload(ask);
    router.OnFrame(kA, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(p.data()), p.size()));
    const auto list = out.Take(kA, GSProto::CMD_GET_RSLIST);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_THAT(list[0].scrslist().sziplist(), ::testing::ElementsAre("10.0.0.7", "game.example"));
}

TEST(Lobby, BadFramesAreSkippedWithOneLineAndPersistentOffendersDropped) {
    World w;
    // Connected but never joined, which the "before join" cases depend on.
    w.lobby.OnConnect(kA);
    w.JoinAs(kB, "bystander");
    w.out.Clear();
    struct Case {
        const char* name;
        std::string payload;
        const char* logged;
    };
    GSProto::CSMessage unknown = Bodiless(10014);
    GSProto::CSMessage move = Move(0.02f, {}, kMoveSpeed, 0.0f);
    GSProto::CSMessage relive = Bodiless(GSProto::CMD_RELIVE);
    GSProto::CSMessage join = Bodiless(GSProto::CMD_FAST_JOINGAME);
    const Case cases[] = {
        {"empty payload", "", "undecodable payload"},
        {"garbage", "\xff\xff\xff", "undecodable payload"},
        {"unknown command", Payload(unknown), "unknown command|10014"},
        {"move before join", Payload(move), "move before join"},
        {"revive before join", Payload(relive), "revive request before join"},
        {"join without body", Payload(join), "join without a body"},
    };
    for (const Case& c : cases) {
        // A new capture for each case makes the count of one apply to that frame alone.
        Log::Capture capture;
        SendBytes(w, kA, c.payload);
        EXPECT_EQ(capture.Sink().Lines().size(), 1u) << c.name;
        EXPECT_TRUE(capture.Contains(c.logged)) << c.name;
        EXPECT_TRUE(w.out.Of(kA).empty()) << c.name;
    }
    EXPECT_TRUE(w.out.mDropped.empty());
    Log::Capture quiet;
    // The six cases above stayed under the limit; kMaxBadFrames more must reach it.
    for (int i = 0; i < kMaxBadFrames; ++i) SendBytes(w, kA, "\x01");
    EXPECT_EQ(w.out.mDropped[kA], "too many bad frames");
    EXPECT_FALSE(w.out.mDropped.contains(kB));
    EXPECT_TRUE(w.out.Of(kB).empty());
}

TEST(Lobby, AFloodOfMovesIsSkippedThenDropped) {
    World w;
    Player& a = w.JoinAs(kA, "flooder");
    w.JoinAs(kB, "bystander");
    w.out.Clear();
    Log::Capture capture;
    float ts = 0.0f;
    const int sent = static_cast<int>(kMoveBurst) + 100;
    for (int i = 0; i < sent; ++i) {
        // Stamps keep rising and the tank claims to stand where it is, so only the number of moves
        // can be at fault. No tick runs in between, so exactly kMoveBurst are answered and the
        // last 100 skipped.
        ts += 0.001f;
        w.Send(kA, Move(ts, a.mPos, 0.0f, 0.0f));
    }
    EXPECT_EQ(w.out.Count(kA, GSProto::CMD_MOVE), static_cast<int>(kMoveBurst));
    EXPECT_EQ(capture.Count("floods moves"), 1u);
    EXPECT_TRUE(w.out.mDropped.empty());
    for (int i = 0; i < kMaxFloodedMoves; ++i) {
        ts += 0.001f;
        w.Send(kA, Move(ts, a.mPos, 0.0f, 0.0f));
    }
    EXPECT_EQ(w.out.mDropped[kA], "move flood");
    EXPECT_FALSE(w.out.mDropped.contains(kB));
}

// Every join without a known id issues one; ids nobody's tank holds any more
// are forgotten after a while, so joins cannot grow the lobby for good.
TEST(Lobby, UserIdsNoTankHoldsAreForgottenAfterAWhile) {
    Log::Capture quiet;
    World w;
    const std::string id = w.JoinAs(kA, "alice").mUserUUID;
    w.lobby.OnDisconnect(kA);  // the match closes: no tank holds the id
    w.Tick(Lobby::kIdMemorySeconds / 2);
    EXPECT_EQ(w.JoinAs(kB, "alice", id).mUserUUID, id);  // still known
    w.lobby.OnDisconnect(kB);
    // Counted from bob's session leaving, a full memory period passes with a fifth to spare.
    w.Tick(Lobby::kIdMemorySeconds * 1.2);
    EXPECT_EQ(w.lobby.IssuedIdCount(), 0u);
    // The forgotten id is now treated like an unknown one, so a new id is issued, the one counted
    // below.
    EXPECT_NE(w.JoinAs(3, "alice", id).mUserUUID, id);
    // An id a tank holds is kept however long it plays.
    w.Tick(Lobby::kIdMemorySeconds * 1.2);
    EXPECT_EQ(w.lobby.IssuedIdCount(), 1u);
}

}  // namespace
}  // namespace servertest
