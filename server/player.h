#pragma once

// One tank of a match: a connected player, a player whose connection is
// gone and whose tank waits a while for it to come back, or a bot.

#include "server/game_rules.h"
#include "server/step_pacer.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace server {

using SessionId = uint64_t;
inline constexpr SessionId kNoSession = 0;

class BotBrain;

// A step of the tank that the other players replay.
struct ReplicatedStep {
    glm::vec3 mPos{0.0f};
    float mRotation = 0.0f;       // hull heading
    float mShootRotation = 0.0f;  // gun heading
    float mDeltaTime = 0.0f;
    // The client's move clock when it made the step; bots' steps have none
    // and go out at the next tick.
    double mClientTime = -std::numeric_limits<double>::infinity();
};

struct Player {
    Player();
    ~Player();
    Player(Player&&) noexcept;
    Player& operator=(Player&&) noexcept;

    int32_t mHandle = 0;
    std::string mUserUUID;
    std::string mNickName;
    int mColorID = 1;
    bool mIsBot = false;
    SessionId mSession = kNoSession;  // none for bots and for players who left
    double mAwaySince = 0.0;          // match time the connection went

    glm::vec3 mPos{0.0f};
    float mRotation = 0.0f;       // hull heading, server convention
    float mShootRotation = 0.0f;  // gun heading, server convention
    int mHP = kMaxHP;
    int mKillCount = 0;
    int mDeathCount = 0;

    bool mAlive = true;
    double mDeathTime = 0.0;
    bool mReliveRequested = false;
    int mShells = kMaxShells;
    double mNextShellAt = kShellRefillSeconds;  // match time of the next refill
    // Spawn protection: bullets pass through the tank and bots leave it
    // alone until then (match time).
    double mProtectedUntil = 0.0;

    // Move checks of the connected client.
    float mLastTimeStamp = 0.0f;
    // Move time claimed against match time elapsed: the clock starts when
    // the client joins or takes its tank back (see OnMove).
    double mMoveClockStart = 0.0;
    double mClaimedMoveTime = 0.0;
    double mMoveTokens = kMoveBurst;
    int mFloodedMoves = 0;
    bool mReportedDeadMove = false;

    // Steps not yet sent to the others, oldest first; the pacer says when
    // each is due.
    std::vector<ReplicatedStep> mPendingSteps;
    StepPacer mPacer;
    // Tanks this player's client has not been told about (dead when it joined).
    std::unordered_set<int32_t> mUnknownTanks;

    std::unique_ptr<BotBrain> mBrain;

    bool IsConnected() const { return mSession != kNoSession; }
    bool IsAway() const { return !mIsBot && mSession == kNoSession; }
    bool IsProtected(double now) const { return now < mProtectedUntil; }
};

}  // namespace server
