/*
 * Turns argv into ServerOptions and a log level with CLI11, in three stages: declaring the
 * options, parsing, then checking ranges. Most options are bound by reference to the caller's
 * variables, so the values these hold on entry are the defaults, and parsing writes straight into
 * them. What CLI11 throws becomes a return status, and values that parse but are out of range are
 * refused afterwards. Whenever a status is returned, the options may already hold refused values.
 */
#include "server/command_line.h"

#include "server/bot.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <utility>

namespace server {

std::optional<int> ParseCommandLine(int argc, const char* const* argv, ServerOptions& options, std::string& logLevel,
                                    std::ostream& out, std::ostream& err) {
    CLI::App app{"Development game server of the tank battle: matches with bots on one machine."};
    app.add_option("--host", options.mHost, "address to listen on")->capture_default_str();
    app.add_option("--port", options.mPort, "TCP port; 0 picks a free one")->capture_default_str();
    // Ranges are checked after parsing (see Check below), so that help
    // shows them in words and an error names the option.
    app.add_option("--bots", options.mBots, "bots fill each match up to this many tanks (0 to 10)")
        ->capture_default_str();
    // Parsed as text; ParseBotSkill converts it below even when the option is absent, so "normal"
    // replaces any skill the caller had set.
    std::string botSkill = "normal";
    app.add_option("--bot-skill", botSkill, "how well bots play: easy, normal (a new player can beat them) or hard")
        ->capture_default_str();
    app.add_option("--spawn-protection", options.mSpawnProtectionSeconds,
                   "seconds after joining and after each revive in which bullets pass through a tank and bots "
                   "leave it alone (0 to 60; firing ends it)")
        ->capture_default_str();
    app.add_option("--match-seconds", options.mMatchSeconds, "length of a match in seconds (1 to 86400)")
        ->capture_default_str();
    app.add_option("--max-players", options.mMaxPlayers, "tanks per match (1 to 10)")->capture_default_str();
    app.add_option("--arena", options.mArenaPath, "arena file (GameScene in protobuf text format)")
        ->capture_default_str();
    app.add_option("--seed", options.mSeed, "random seed of bots, spawns and jitter; 0: a new one each run")
        ->capture_default_str();
    app.add_option("--latency-ms", options.mLatencyMs, "delay added to every frame the server sends (0 to 10000)")
        ->capture_default_str();
    app.add_option("--jitter-ms", options.mJitterMs, "random extra delay of each frame, 0..N ms (order kept; N to 10000)")
        ->capture_default_str();
    app.add_option("--ack-delay-ms", options.mAckDelayMs,
                   "holds move acknowledgements back this much longer (0 to 10000)")
        ->capture_default_str();
    app.add_option("--write-ticks", options.mWriteTicks,
                   "a connection's frames, the tanks' moves among them, go out in one write every N ticks of 40 ms, "
                   "so move acknowledgements wait up to N ticks; ping echoes go at once; 0 writes after every read "
                   "batch too (0 to 25)")
        ->capture_default_str();
    app.add_option("--max-connections", options.mMaxConnections,
                   "connections served at once; more wait until one closes (1 to 1000000)")
        ->capture_default_str();
    app.add_option("--idle-timeout", options.mJoinTimeoutSeconds,
                   "seconds a connection may go without joining, or hold half a frame (0.01 to 86400)")
        ->capture_default_str();
    app.add_flag("--bots-hunt-humans", options.mBotsHuntHumans,
                 "bots aim and fire only at tanks that people drive (for tests)");
    app.add_option("--server-list", options.mServerList,
                   "game servers named in answer to a server-list request, ADDR,... (default: --host; \"\" for none)")
        ->delimiter(',');
    // A local, because 0 is a real request here (any free port) and cannot also mean "not given";
    // count() tells the two apart after parsing. CLI11 refuses 70000, which does not fit 16 bits.
    uint16_t wsPort = 0;
    auto* wsPortOpt = app.add_option("--ws-port", wsPort, "also serve WebSocket (ws://) on this port; 0 picks a free one");
    auto* certOpt = app.add_option("--tls-cert", options.mTlsCert, "PEM certificate chain: the --ws-port serves wss://")
                        ->check(CLI::ExistingFile)
                        ->needs(wsPortOpt);
    auto* keyOpt = app.add_option("--tls-key", options.mTlsKey, "PEM private key of --tls-cert")
                       ->check(CLI::ExistingFile)
                       ->needs(wsPortOpt);
    // Certificate and key come only as a pair: --tls-cert alone is a usage error. Both options
    // must exist before they can be linked.
    certOpt->needs(keyOpt);
    keyOpt->needs(certOpt);
    uint16_t feedbackPort = 0;
    auto* feedbackOpt = app.add_option(
        "--feedback-port", feedbackPort,
        "also take the feedback form's posts at http://HOST:PORT/feedback/feedback.php; 0 picks a free port");
    app.add_option("--log-level", logLevel, "trace, debug, info, warning, error or off")->capture_default_str();
    app.set_version_flag("--version", std::string(TB_VERSION), "print the version and exit");
    // A later value wins, so wrappers can put defaults first (scripts/play).
    for (CLI::Option* option : app.get_options()) {
        if (option->get_name() != "--help" && option->get_name() != "--version") {
            // CLI11 by default refuses a repeated single-value option; now --port 7000 --port 8000
            // gives 8000. An option added after this loop would miss the setting.
            option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        }
    }
    try {
        // Throws for help and version too. Their exception types derive from ParseError, so their
        // handlers must stand before the general one; behind it, --help would end with status 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        // Every usage error ends with the same status, whatever CLI11 calls it.
        err << "tankbattle-server: " << e.what() << "\nRun with --help for the options.\n";
        return 2;
    }
    // Gives refused values the same wording and status as parse errors. Each use returns at once,
    // so only the first bad value is reported.
    auto usage = [&err](const std::string& message) {
        err << "tankbattle-server: " << message << "\nRun with --help for the options.\n";
        return 2;
    };
    if (options.mBots < 0 || options.mBots > kMaxPlayersPerMatch) {
        return usage(fmt::format("--bots: must be from 0 to {}, got {}", kMaxPlayersPerMatch, options.mBots));
    }
    if (!ParseBotSkill(botSkill, options.mBotSkill)) {
        return usage("--bot-skill: must be easy, normal or hard, got '" + botSkill + "'");
    }
    // Written as "not inside the range" so that NaN is refused: comparisons with it are false, and
    // testing for < 1 or > 86400 would let it through. --spawn-protection and --idle-timeout are
    // checked the same way.
    if (!(options.mMatchSeconds >= 1.0 && options.mMatchSeconds <= 86400.0)) {
        return usage(fmt::format("--match-seconds: must be from 1 to 86400, got {}", options.mMatchSeconds));
    }
    if (!(options.mSpawnProtectionSeconds >= 0.0 && options.mSpawnProtectionSeconds <= 60.0)) {
        return usage(fmt::format("--spawn-protection: must be from 0 to 60, got {}", options.mSpawnProtectionSeconds));
    }
    if (options.mMaxPlayers < 1 || options.mMaxPlayers > kMaxPlayersPerMatch) {
        return usage(fmt::format("--max-players: must be from 1 to {}, got {}", kMaxPlayersPerMatch,
                                 options.mMaxPlayers));
    }
    // Each pair carries the option's name into the message: "--jitter-ms: must be from 0 to 10000,
    // got 10001". The three fields must share one type for the list to compile.
    for (const auto& [name, value] : {std::pair{"--latency-ms", options.mLatencyMs}, std::pair{"--jitter-ms", options.mJitterMs},
                                      std::pair{"--ack-delay-ms", options.mAckDelayMs}}) {
        if (value < 0 || value > 10000) return usage(fmt::format("{}: must be from 0 to 10000, got {}", name, value));
    }
    // 25 ticks of 40 ms are one second, the widest spacing of writes allowed.
    if (options.mWriteTicks < 0 || options.mWriteTicks > 25) {
        return usage(fmt::format("--write-ticks: must be from 0 to 25, got {}", options.mWriteTicks));
    }
    if (options.mMaxConnections < 1 || options.mMaxConnections > 1000000) {
        return usage(fmt::format("--max-connections: must be from 1 to 1000000, got {}", options.mMaxConnections));
    }
    if (!(options.mJoinTimeoutSeconds >= 0.01 && options.mJoinTimeoutSeconds <= 86400.0)) {
        return usage(fmt::format("--idle-timeout: must be from 0.01 to 86400, got {}", options.mJoinTimeoutSeconds));
    }
    // One option sets both limits, for joining and for completing a frame. Copied after the range
    // check, so the second needs none of its own.
    options.mFrameTimeoutSeconds = options.mJoinTimeoutSeconds;
    // Without the option the field stays as the caller left it; with --ws-port 0 the count is 1
    // and 0 is stored.
    if (wsPortOpt->count() > 0) options.mWsPort = wsPort;
    if (feedbackOpt->count() > 0) options.mFeedbackPort = feedbackPort;
    return std::nullopt;
}

}  // namespace server
