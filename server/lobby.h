#pragma once

// The protocol side of the server, without sockets: decodes each client
// frame, keeps who is who (user ids, the tank of each connection), places
// joining players into matches and drives the matches' ticks. The network
// server feeds it frames and connection events; tests feed it directly.

#include "server/arena.h"
#include "server/match.h"
#include "server/outbox.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace server {

struct LobbyConfig {
    MatchConfig mMatch;
    uint64_t mSeed = 1;
    // What a server-list request is answered with.
    std::vector<std::string> mServerList{"127.0.0.1"};
};

class Lobby {
public:
    Lobby(const Arena& arena, Outbox& outbox, const LobbyConfig& config);
    ~Lobby();

    void OnConnect(SessionId session);
    // sinceTick: how long after the last tick the frame arrived (seconds).
    void OnFrame(SessionId session, std::span<const uint8_t> payload, double sinceTick = 0.0);
    void OnDisconnect(SessionId session);
    void Tick(double dt, bool replicate = true);

    const std::vector<std::unique_ptr<Match>>& Matches() const { return mMatches; }
    // Whether the connection has ever been given a tank by a join.
    bool HasJoined(SessionId session) const;
    // User ids this lobby knows; those no tank has held for kIdMemorySeconds
    // are forgotten (each costs memory, and joins are unbounded).
    static constexpr double kIdMemorySeconds = 600.0;
    size_t IssuedIdCount() const { return mIssuedIds.size(); }
    Match* MatchOf(SessionId session);
    Player* PlayerOf(SessionId session);

private:
    struct Client {
        Match* mMatch = nullptr;
        int32_t mHandle = 0;
        int mBadFrames = 0;
        // Its match has ended: what it still sends for it is skipped
        // quietly until it joins again.
        bool mFinished = false;
        bool mJoined = false;
    };

    void OnJoin(SessionId session, Client& client, const GSProto::CMD_FAST_JOINGAME_CS& request);
    void Reply(SessionId session, GSProto::SCMessage& message);
    void Strike(SessionId session, Client& client, const std::string& reason);
    std::string NewUserId();
    Match& MatchWithRoom();
    void DropEmptyMatches();
    // Lets the players of ended matches go and closes those matches.
    void CloseFinishedMatches();
    void ForgetIdleIds();
    bool IsIssued(const std::string& id) const { return mIssuedIds.contains(id); }

    const Arena& mArena;
    Outbox& mOutbox;
    LobbyConfig mConfig;
    HandleSource mHandles;
    uint64_t mSeedCounter;
    int mNextMatchId = 1;
    std::unordered_map<SessionId, Client> mClients;
    // Each id with the lobby time it was last seen held by a tank.
    std::unordered_map<std::string, double> mIssuedIds;
    double mClock = 0.0;
    double mNextIdSweep = 0.0;
    std::vector<std::unique_ptr<Match>> mMatches;
    // Every frame is decoded into this one: it keeps the capacity of its
    // move list, so a move costs no allocation.
    GSProto::CSMessage mFrame;
};

}  // namespace server
