// The development server's whole input path without sockets: byte streams
// of three clients go through the frame reader into the lobby and its
// matches, with ticks between, as the network server feeds them. A client
// whose stream is malformed, or whom the lobby drops, is disconnected.
//
// Input layout: records of one control byte and up to 255 bytes. The low two
// bits pick the client (3: tick the world by the next byte's worth of
// 40 ms steps); bit 2 disconnects and reconnects that client first; the
// upper five bits plus one are how many bytes follow, for that client's
// stream. An input ticks the world at most 200 times (8 s: the 5 s match,
// its end and what follows); more would only repeat the bots' work.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "engine/core/log.h"
#include "fuzz/fuzz_quiet.h"
#include "server/arena.h"
#include "server/frame.h"
#include "server/game_rules.h"
#include "server/lobby.h"
#include "server/server_options.h"

namespace {

using namespace server;

class RecordingOutbox final : public server::Outbox {
public:
    void Send(SessionId, const Frame& frame, FrameKind) override { mBytes += frame ? frame->size() : 0; }
    void Drop(SessionId session, std::string_view) override { mDropped[session] = true; }
    size_t mBytes = 0;
    std::map<SessionId, bool> mDropped;
};

const Arena& TheArena() {
    static const Arena arena = [] {
        fuzzsupport::SilenceLog();
        std::string error;
        auto a = Arena::FromFile(DefaultArenaPath(), error);
        if (!a) std::abort();
        return *a;
    }();
    return arena;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RecordingOutbox out;
    LobbyConfig config;
    // One bot beside the first player, none once two have joined: every
    // bot path at a third of the cost of three.
    config.mMatch.mBots = 2;
    config.mMatch.mMatchSeconds = 5;
    config.mMatch.mMaxPlayers = 4;
    config.mSeed = 3;
    Lobby lobby(TheArena(), out, config);
    std::map<SessionId, FrameReader> readers;
    SessionId next = 1;
    SessionId sessions[3] = {0, 0, 0};
    auto connect = [&](int i) {
        sessions[i] = next++;
        readers.emplace(sessions[i], FrameReader(kMaxPayloadBytes));
        lobby.OnConnect(sessions[i]);
    };
    auto disconnect = [&](int i) {
        readers.erase(sessions[i]);
        lobby.OnDisconnect(sessions[i]);
    };
    for (int i = 0; i < 3; ++i) connect(i);

    constexpr int kMaxTicks = 200;
    int ticks = 0;
    size_t at = 0;
    while (at < size) {
        const uint8_t control = data[at++];
        const int who = control & 3;
        if (who == 3) {
            const int steps = at < size ? data[at++] % 64 : 1;
            for (int s = 0; s < steps && ticks < kMaxTicks; ++s, ++ticks) lobby.Tick(kTickSeconds);
            continue;
        }
        if (control & 4) {
            disconnect(who);
            connect(who);
        }
        const size_t n = std::min<size_t>((control >> 3) + 1, size - at);
        FrameReader& reader = readers.at(sessions[who]);
        reader.Append(std::span<const uint8_t>(data + at, n));
        at += n;
        std::span<const uint8_t> payload;
        for (;;) {
            const FrameReader::Result r = reader.Next(payload);
            if (r == FrameReader::Result::NeedMore) break;
            if (r == FrameReader::Result::Malformed) {
                disconnect(who);
                connect(who);
                break;
            }
            lobby.OnFrame(sessions[who], payload);
            if (out.mDropped.erase(sessions[who]) > 0) {
                disconnect(who);
                connect(who);
                break;
            }
        }
    }
    lobby.Tick(kTickSeconds);
    return 0;
}
