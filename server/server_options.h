#pragma once

// Settings of one server run; the command line fills them.

#include "server/bot.h"
#include "server/game_rules.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

// The arena file in the source tree this server was built from.
std::string DefaultArenaPath();

struct ServerOptions {
    std::string mHost = "127.0.0.1";
    uint16_t mPort = 7777;            // 0 picks a free port
    int mBots = 3;                    // bots fill each match up to this many tanks
    double mMatchSeconds = 180.0;
    int mMaxPlayers = kMaxPlayersPerMatch;
    std::string mArenaPath = DefaultArenaPath();
    uint64_t mSeed = 0;               // 0: a different seed each run
    int mLatencyMs = 0;               // added to every frame the server sends
    int mJitterMs = 0;                // random extra delay, 0..jitter, order kept
    int mAckDelayMs = 0;              // move acknowledgements held back this much longer
    // A connection's frames go out together every this many ticks, the
    // tanks' steps with them; replies (ping echoes) at once; 0: after every
    // read batch and every tick. Every second tick is a quarter of a write
    // per acknowledgement; the steps are paced (StepPacer) and each tank's
    // sent as one move, so the bursts do not show in the remote replay.
    int mWriteTicks = 2;
    bool mBotsHuntHumans = false;     // bots aim only at human players (tests)
    BotSkill mBotSkill = BotSkill::Normal;
    double mSpawnProtectionSeconds = kSpawnProtectionSeconds;
    // The answer to a server-list request; empty: this server's own host.
    std::vector<std::string> mServerList{};
    // Connections served at once; beyond it the server stops accepting until
    // one closes, so it never runs out of descriptors.
    int mMaxConnections = 512;
    // A connection that has not sent a join this long after it opened, or
    // that has held an incomplete frame this long without completing one,
    // is closed. A connection that joined once stays however long it idles.
    double mJoinTimeoutSeconds = 10.0;
    double mFrameTimeoutSeconds = 10.0;
    std::optional<uint16_t> mWsPort{};  // WebSocket listener too; 0 picks a free port
    std::string mTlsCert{};           // with mTlsKey: the WebSocket listener speaks wss://
    std::string mTlsKey{};
    // The feedback form's endpoint too (http://HOST:PORT/feedback/feedback.php); 0 picks a free port.
    std::optional<uint16_t> mFeedbackPort{};
    // Tests: the world moves on only by GameServer::AdvanceTime, not with
    // the tick timer, so seconds of a match pass in a moment.
    bool mManualTime = false;
};

}  // namespace server
