// tankbattle-server: the development game server.

#include "engine/core/log.h"
#include "proto/proto_codec.h"
#include "server/game_server.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

namespace {

void RouteProtobufLog(int level, const char* file, int line, const std::string& text) {
    engine::Log::Write(level >= 2 ? engine::LogLevel::Error : engine::LogLevel::Warning, "protobuf",
                       fmt::format("{}:{}: {}", file, line, text));
}

}  // namespace

int main(int argc, char** argv) {
    server::ServerOptions options;
    std::string logLevel = "info";
    CLI::App app{"Development game server of the tank battle: matches with bots on one machine."};
    app.add_option("--host", options.mHost, "address to listen on")->capture_default_str();
    app.add_option("--port", options.mPort, "TCP port; 0 picks a free one")->capture_default_str();
    app.add_option("--bots", options.mBots, "bots fill each match up to this many tanks")
        ->check(CLI::Range(0, server::kMaxPlayersPerMatch))
        ->capture_default_str();
    app.add_option("--match-seconds", options.mMatchSeconds, "length of a match in seconds")
        ->check(CLI::Range(1.0, 86400.0))
        ->capture_default_str();
    app.add_option("--max-players", options.mMaxPlayers, "tanks per match")
        ->check(CLI::Range(1, server::kMaxPlayersPerMatch))
        ->capture_default_str();
    app.add_option("--arena", options.mArenaPath, "arena file (GameScene in protobuf text format)")
        ->capture_default_str();
    app.add_option("--seed", options.mSeed, "random seed of bots, spawns and jitter; 0: a new one each run")
        ->capture_default_str();
    app.add_option("--latency-ms", options.mLatencyMs, "delay added to every frame the server sends")
        ->check(CLI::Range(0, 10000))
        ->capture_default_str();
    app.add_option("--jitter-ms", options.mJitterMs, "random extra delay of each frame, 0..N ms (order kept)")
        ->check(CLI::Range(0, 10000))
        ->capture_default_str();
    app.add_option("--ack-delay-ms", options.mAckDelayMs, "holds move acknowledgements back this much longer")
        ->check(CLI::Range(0, 10000))
        ->capture_default_str();
    app.add_flag("--bots-hunt-humans", options.mBotsHuntHumans,
                 "bots aim and fire only at tanks that people drive (for tests)");
    uint16_t wsPort = 0;
    auto* wsPortOpt = app.add_option("--ws-port", wsPort, "also serve WebSocket (ws://) on this port; 0 picks a free one");
    auto* certOpt = app.add_option("--tls-cert", options.mTlsCert, "PEM certificate chain: the --ws-port serves wss://")
                        ->check(CLI::ExistingFile)
                        ->needs(wsPortOpt);
    auto* keyOpt = app.add_option("--tls-key", options.mTlsKey, "PEM private key of --tls-cert")
                       ->check(CLI::ExistingFile)
                       ->needs(wsPortOpt);
    certOpt->needs(keyOpt);
    keyOpt->needs(certOpt);
    app.add_option("--log-level", logLevel, "trace, debug, info, warning, error or off")->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    if (wsPortOpt->count() > 0) options.mWsPort = wsPort;

    engine::LogLevel level;
    if (!engine::ParseLogLevel(logLevel, level)) {
        std::cerr << "tankbattle-server: unknown log level '" << logLevel << "'\n";
        return 2;
    }
    engine::Log::UseDefaultSinks();
    engine::Log::SetLevel(level);
    proto::SetProtobufLogHandler(RouteProtobufLog);

    std::string error;
    auto arena = server::Arena::FromFile(options.mArenaPath, error);
    if (!arena) {
        std::cerr << "tankbattle-server: bad arena: " << error << "\n";
        return 1;
    }
    server::GameServer gameServer(options, std::move(*arena));
    if (!gameServer.Start(error)) {
        std::cerr << "tankbattle-server: " << error << "\n";
        return 1;
    }
    gameServer.StopOnSignals();
    std::printf("listening on %s:%u\n", gameServer.Host().c_str(), static_cast<unsigned>(gameServer.Port()));
    if (options.mWsPort) {
        std::printf("listening on %s://%s:%u\n", gameServer.WsSecure() ? "wss" : "ws", gameServer.Host().c_str(),
                    static_cast<unsigned>(gameServer.WsPort()));
    }
    std::fflush(stdout);
    gameServer.Run();
    engine::Log::Info("server", "stopped");
    return 0;
}
