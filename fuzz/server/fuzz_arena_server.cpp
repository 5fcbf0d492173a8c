// Arbitrary text as the server's arena file: parsed, and an arena that loads
// hosts a short match with bots (spawns, moves, shots, push-out).

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "fuzz/fuzz_quiet.h"
#include "server/arena.h"
#include "server/game_rules.h"
#include "server/lobby.h"

namespace {

// Discards whatever the lobby sends, so a match can run with no connection behind it.
class NullOutbox final : public server::Outbox {
public:
    void Send(server::SessionId, const server::Frame&, server::FrameKind) override {}
    void Drop(server::SessionId, std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::SilenceLog();
    std::string error;
    auto arena = server::Arena::FromText(std::string(reinterpret_cast<const char*>(data), size), error);
    // The null test comes first because the size check reads the arena. The cap of 500 items
    // bounds the work per input.
    if (!arena || arena->Scene().szsceneitemlist_size() > 500) return 0;
    NullOutbox out;
    server::LobbyConfig config;
    // These settings are constants, leaving the arena text as the only thing that differs between
    // inputs.
    config.mMatch.mBots = 3;
    config.mMatch.mMatchSeconds = 2;
    config.mSeed = 5;
    server::Lobby lobby(*arena, out, config);
    // Session 1 is connected before its join frame is delivered under the same id.
    lobby.OnConnect(1);
    GSProto::CSMessage join;
    join.set_icmd(GSProto::CMD_FAST_JOINGAME);
    join.mutable_fastjoingame()->set_strname("fuzz");
    join.mutable_fastjoingame()->set_struseruuid("");
    const std::string payload = join.SerializeAsString();
    lobby.OnFrame(1, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
    // Time advances by a fixed step per tick, with no waiting on a clock.
    for (int i = 0; i < 50; ++i) lobby.Tick(server::kTickSeconds);
    return 0;
}
