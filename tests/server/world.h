#pragma once

// A lobby with a recording outbox, driven by hand: no sockets, time passed in.

#include "server/lobby.h"
#include "test_support.h"

#include <cstring>

namespace servertest {

using namespace server;

struct World {
    explicit World(MatchConfig config = {}, Arena a = SmallArena(), uint64_t seed = 7)
        : arena(std::move(a)), lobby(arena, out, LobbyConfig{.mMatch = config, .mSeed = seed}) {}

    void Send(SessionId s, GSProto::CSMessage m) {
        const std::string p = Payload(m);
        lobby.OnFrame(s, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(p.data()), p.size()));
    }
    Player& JoinAs(SessionId s, const std::string& name, const std::string& uuid = "") {
        lobby.OnConnect(s);
        Send(s, Join(name, uuid));
        return *lobby.PlayerOf(s);
    }
    void Tick(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += kTickSeconds) lobby.Tick(kTickSeconds);
    }
    // The one reply of a kind that must have come.
    GSProto::SCMessage Last(SessionId s, int cmd) {
        auto all = out.Take(s, cmd);
        if (all.empty()) throw std::runtime_error("no message " + std::to_string(cmd));
        return all.back();
    }

    Arena arena;
    RecordingOutbox out;
    Lobby lobby;
};

inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace servertest
