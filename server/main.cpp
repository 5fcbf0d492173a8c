// tankbattle-server: the development game server.

#include "engine/core/log.h"
#include "proto/proto_codec.h"
#include "server/command_line.h"
#include "server/game_server.h"

#include <cstdio>
#include <iostream>

namespace {

// Levels 2 and up, protobuf's error and fatal, become Error; lower ones, informational messages
// included, become Warning.
void RouteProtobufLog(int level, const char* file, int line, const std::string& text) {
    engine::Log::Write(level >= 2 ? engine::LogLevel::Error : engine::LogLevel::Warning, "protobuf",
                       fmt::format("{}:{}: {}", file, line, text));
}

}  // namespace

int main(int argc, char** argv) {
    server::ServerOptions options;
    std::string logLevel = "info";
    // The optional decides, not the number in it: a value, even 0, ends the process with that
    // code, and an empty one lets startup go on.
    if (std::optional<int> exit = server::ParseCommandLine(argc, argv, options, logLevel, std::cout, std::cerr)) {
        return *exit;
    }

    engine::LogLevel level;
    if (!engine::ParseLogLevel(logLevel, level)) {
        std::cerr << "tankbattle-server: unknown log level '" << logLevel << "'\n";
        return 2;
    }
    // Logging is set up before the arena loads and the server starts, so what they log already
    // obeys the chosen level.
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
    if (options.mFeedbackPort) {
        // An IPv6 host contains colons itself, so the URL needs brackets around it to keep the
        // port apart.
        const bool v6 = gameServer.Host().find(':') != std::string::npos;
        std::printf("feedback on http://%s%s%s:%u%s\n", v6 ? "[" : "", gameServer.Host().c_str(), v6 ? "]" : "",
                    static_cast<unsigned>(gameServer.FeedbackPort()), server::FeedbackEndpoint::kPath);
    }
    // Run holds this thread until the server stops, and stdout is usually buffered when piped, so
    // without the flush a waiting script might not see the ports.
    std::fflush(stdout);
    gameServer.Run();
    engine::Log::FlushRepeats();
    engine::Log::Info("server", "stopped");
    return 0;
}
