/*
 * Turns the command line into a checked ClientOptions, or into an exit code with the reason
 * already printed. CLI11 does the first pass: it fills plain fields of the result directly and
 * puts values that need more checking into locals. ParseClientOptions then tests those locals one
 * by one and copies them over, handing addresses to ParseServerAddress and sizes to
 * ParseScreenSize. An optional field is set only when its option was given, so the run can tell an
 * absent limit from a zero one.
 */
#include "app/client_options.h"

#include <CLI/CLI.hpp>
#include <boost/url/parse.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <vector>

#include "app/parse_decimal.h"
#include "engine/core/log.h"
#include "frontend/screenshot_path.h"
#include "login/build_system_config.h"

namespace app {

namespace {

// Accepts the text only if the whole of it is a decimal integer: "80" passes, while "80x", "+80",
// " 80" and a value too big for int64_t fail. After "80x" `out` already holds 80, so callers must
// not use it when this returns false.
bool ParseInt(std::string_view text, int64_t& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

namespace {

bool ParseWebSocketUrl(const std::string& text, ServerAddress& out, std::string& error) {
    // The query may carry a token: errors quote the address without it.
    const std::string shown = engine::UrlForLog(text);
    // parse_uri needs a complete URL with its scheme and reports bad syntax through the result
    // rather than by throwing.
    auto url = boost::urls::parse_uri(text);
    if (!url) {
        error = "not a valid URL: '" + shown + "'";
        return false;
    }
    const bool tls = url->scheme() == "wss";
    if (!tls && url->scheme() != "ws") {
        error = "Unsupported protocol: " + std::string(url->scheme()) + " (ws:// or wss:// only) in '" + shown + "'";
        return false;
    }
    if (url->host_address().empty()) {
        error = "the host is empty in '" + shown + "'";
        return false;
    }
    int64_t port = tls ? 443 : 80;
    if (url->has_port() && (!ParseInt(url->port(), port) || port < 1 || port > 65535)) {
        error = "the port must be a number from 1 to 65535 in '" + shown + "'";
        return false;
    }
    // `out` is written only after every check has passed, so a rejected URL leaves it as it was.
    // The full text is kept, query included, because the connection is opened with it.
    out.host = url->host_address();
    out.port = static_cast<int>(port);
    out.webSocketUrl = text;
    return true;
}

}  // namespace

// Text holding "://" is handled as a WebSocket URL, where the port may be left out; anything else
// must end in an explicit port.
bool ParseServerAddress(const std::string& text, ServerAddress& out, std::string& error) {
    if (text.find("://") != std::string::npos) return ParseWebSocketUrl(text, out, error);
    // The last colon is the separator, since an IPv6 host has colons of its own: "[::1]:7000"
    // splits into "[::1]" and "7000".
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        error = "expected HOST:PORT, got '" + text + "'";
        return false;
    }
    std::string host = text.substr(0, colon);
    // Brackets only mark where an IPv6 host ends, so "[::1]" is stored as "::1". "[]" becomes
    // empty here and is refused by the next check.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) {
        error = "the host is empty in '" + text + "'";
        return false;
    }
    int64_t port = 0;
    // With nothing after the colon the port text is empty, which ParseInt refuses, so "host:" is
    // an error rather than port 0.
    if (!ParseInt(std::string_view(text).substr(colon + 1), port) || port < 1 || port > 65535) {
        error = "the port must be a number from 1 to 65535 in '" + text + "'";
        return false;
    }
    // webSocketUrl is left alone: in a fresh ServerAddress it stays empty, and
    // ClientSession::Start takes that to mean no WebSocket.
    out.host = std::move(host);
    out.port = static_cast<int>(port);
    return true;
}

// Splits at the first 'x', so "1136x640" gives 1136 and 640, while "640x480x2" fails because
// "480x2" is not a number. The caller's width and height change only on success.
bool ParseScreenSize(const std::string& text, int& width, int& height, std::string& error) {
    const size_t x = text.find('x');
    int64_t w = 0, h = 0;
    // The npos test must come first: without an 'x', x + 1 would wrap to 0 and the height would be
    // read from the whole text. The limits are tested on the 64-bit values, before they are
    // narrowed to int.
    if (x == std::string::npos || !ParseInt(std::string_view(text).substr(0, x), w) ||
        !ParseInt(std::string_view(text).substr(x + 1), h) || w < 1 || h < 1 || w > 16384 || h > 16384) {
        error = "expected WxH with both sides from 1 to 16384, got '" + text + "'";
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Works in three steps: declare the options, let CLI11 parse, then check ranges and copy. An empty
// exitCode means the client should start; help and version give 0, any error 2. After an error
// `out` may be partly filled, because many options are bound straight to its fields.
ParseOutcome ParseClientOptions(int argc, const char* const* argv, ClientOptions& out, std::ostream& stdOut,
                                std::ostream& err) {
    CLI::App cli{"tankbattle: the tank battle client"};
    cli.name("tankbattle");

    // These locals hold raw values that need a check or a conversion before they may reach `out`.
    std::string server, router, screen, logLevel, reachability;
    double fixedDt = 0, seconds = 0;
    int64_t frames = 0;

    auto* serverOpt = cli.add_option("--server", server,
                                     "game server HOST:PORT over TCP, or ws://HOST:PORT/PATH or wss://... over "
                                     "WebSocket, overriding the compiled-in choice");
    cli.add_option("--ca-file", out.caFile, "PEM file of CA certificates wss:// trusts besides the system's")
        ->check(CLI::ExistingFile);
    cli.add_option("--router", router,
                   "router HOST:PORT, asked for the game servers; the first that answers is joined, on that port")
        ->excludes(serverOpt);
    cli.add_option("--settings", out.settingsFile, "settings file (default: in the user's config folder)");
    cli.add_flag("--headless", out.headless, "run without a window (screenshots are then drawn offscreen)");
    cli.add_flag("--mute", out.mute, "no sound (a headless run is silent unless --sound)");
    cli.add_flag("--sound", out.sound,
                 "play sound in a headless run too (through SDL's audio driver, e.g. SDL_AUDIODRIVER=disk)");
    cli.add_flag("--show-fps", out.showFps, "show the frame-rate readout on the battle screen");
    // Ranges are checked after parsing, so that help shows no internal
    // bounds and an error names the option in plain words.
    auto* fixedOpt =
        cli.add_option("--fixed-dt", fixedDt, "give every frame this duration in seconds (0.0001 to 1)");
    auto* secondsOpt = cli.add_option("--seconds", seconds, "end the run after this many seconds");
    auto* framesOpt = cli.add_option("--frames", frames, "end the run after this many frames");
    cli.add_option("--script", out.scriptFile, "play this input script")->check(CLI::ExistingFile);
    auto* traceOpt = cli.add_option("--trace", out.traceFile, "write the client's state as JSON lines to this file");
    // needs() makes --trace-every without --trace a parse error; --screenshot-at depends on
    // --screenshot in the same way.
    auto* traceEveryOpt =
        cli.add_option("--trace-every", out.traceEvery, "write a trace line every N frames")->needs(traceOpt);
    cli.add_option("--log-file", out.logFile, "also write the log to this file");
    cli.add_option("--log-level", logLevel, "trace, debug, info, warning, error or off");
    cli.add_option("--screen,--window", screen,
                   "window size, or the virtual screen of the headless mode, WxH (default 1136x640)");
    auto* shotOpt = cli.add_option("--screenshot", out.screenshotFile, "save the last frame of the run as a PNG");
    double shotAt = 0, shotEvery = 0;
    auto* shotAtOpt =
        cli.add_option("--screenshot-at", shotAt, "take the --screenshot at this time, in seconds")->needs(shotOpt);
    // Both values arrive here as text, because one option carries a number and a file pattern;
    // they are told apart by position further down.
    std::vector<std::string> shotEveryArgs;
    auto* shotEveryOpt =
        cli.add_option("--screenshot-every", shotEveryArgs,
                       "save a PNG every SECONDS, named by PATTERN whose {} becomes the shot number")
            ->type_name("SECONDS PATTERN")
            ->expected(2);
    cli.add_option("--language", out.language, "device language override, e.g. English");
    cli.add_option("--feedback-url", out.feedbackUrl, "where the feedback form is posted (http:// or https://)")
        ->check(
            [](const std::string& url) {
                return url.starts_with("http://") || url.starts_with("https://") ? std::string()
                                                                                 : "an http:// or https:// URL";
            },
            "URL");
    cli.add_option("--reachability", reachability, "network reachability override: none, carrier or lan");
    cli.set_version_flag("--version", std::string(login::BuildSystemConfig::BUILD_VERSION), "print the version and exit");

    // A later value wins, so wrappers can put defaults first (scripts/play).
    for (CLI::Option* option : cli.get_options()) {
        // CLI11 refuses a repeated option by default. With TakeLast, "--seconds 5 --seconds 10"
        // runs for 10 seconds, and a repeated --screenshot-every keeps its last pair. The loop
        // sees only options that already exist, so new ones must be added above it.
        if (option->get_name() != "--help") option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }

    // CLI11 reports help and version as exceptions derived from ParseError, so their handlers must
    // stand before the general one, or --help would end with code 2.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        cli.exit(e, stdOut, err);
        return {0};
    } catch (const CLI::CallForVersion& e) {
        stdOut << e.what() << "\n";
        return {0};
    } catch (const CLI::ParseError& e) {
        err << "tankbattle: " << e.what() << "\n" << "Run with --help for the options.\n";
        return {2};
    }

    // Prints one line in the same form as a parse error and yields exit code 2, so a check can
    // report and return in one statement.
    auto fail = [&](const std::string& message) {
        err << "tankbattle: " << message << "\n";
        return ParseOutcome{2};
    };
    // count() tells a given option from the local's initial 0. The range is written as a negated
    // "inside" test because each comparison with NaN is false: NaN therefore fails here, where "dt
    // < 0.0001 || dt > 1" would let it through.
    if (fixedOpt->count() > 0 && !(fixedDt >= 1e-4 && fixedDt <= 1.0)) {
        // Reading the option as a string quotes what the user typed, not the converted number.
        return fail("--fixed-dt: must be a number of seconds from 0.0001 to 1, got " + cli["--fixed-dt"]->as<std::string>());
    }
    // Infinity passes the test against 0, hence isfinite; an endless run is asked for by leaving
    // the option out.
    if (secondsOpt->count() > 0 && !(seconds > 0.0 && std::isfinite(seconds))) {
        return fail("--seconds: must be a number of seconds above 0, got " + cli["--seconds"]->as<std::string>());
    }
    if (framesOpt->count() > 0 && frames < 1) {
        return fail("--frames: must be a whole number above 0, got " + cli["--frames"]->as<std::string>());
    }
    if (traceEveryOpt->count() > 0 && out.traceEvery < 1) {
        return fail("--trace-every: must be a whole number above 0, got " + cli["--trace-every"]->as<std::string>());
    }
    // Zero is allowed here: the shot is then due after the first frame.
    if (shotAtOpt->count() > 0 && !(shotAt >= 0.0 && std::isfinite(shotAt))) {
        return fail("--screenshot-at: must be a number of seconds, 0 or more, got " +
                    cli["--screenshot-at"]->as<std::string>());
    }
    if (!logLevel.empty() && !engine::ParseLogLevel(logLevel, out.logLevel)) {
        return fail("--log-level: must be trace, debug, info, warning, error or off, got '" + logLevel + "'");
    }
    if (!reachability.empty() && reachability != "none" && reachability != "carrier" && reachability != "lan") {
        return fail("--reachability: must be none, carrier or lan, got '" + reachability + "'");
    }
    std::string error;
    // The settings store replaces its file by renaming over it: a folder
    // there would be moved aside with everything in it.
    if (std::error_code ec; !out.settingsFile.empty() && std::filesystem::is_directory(out.settingsFile, ec)) {
        return fail("--settings: " + out.settingsFile + " is a directory; name a file");
    }
    // An empty string can mean an absent option or an empty value; the count below separates them,
    // so an empty address is an error instead of a silent fall back to the built-in server.
    if (!server.empty()) {
        ServerAddress addr;
        if (!ParseServerAddress(server, addr, error)) return fail("--server: " + error);
        out.server = addr;
    } else if (cli.count("--server") > 0) {
        return fail("--server: expected HOST:PORT, got an empty value");
    }
    if (!router.empty()) {
        ServerAddress addr;
        if (!ParseServerAddress(router, addr, error)) return fail("--router: " + error);
        out.router = addr;
    } else if (cli.count("--router") > 0) {
        return fail("--router: expected HOST:PORT, got an empty value");
    }
    // Without --screen the defaults in ClientOptions, 1136 by 640, stay in place.
    if (!screen.empty() && !ParseScreenSize(screen, out.screenWidth, out.screenHeight, error)) {
        return fail("--screen: " + error);
    }
    // An empty file name means "no screenshot" to the session, so it is refused here rather than
    // ending in a run without its picture.
    if (shotOpt->count() > 0 && out.screenshotFile.empty()) return fail("--screenshot: the file name is empty");
    // Left unset, screenshotAt makes the session take the shot when the run ends.
    if (shotAtOpt->count() > 0) out.screenshotAt = shotAt;
    if (shotEveryOpt->count() > 0) {
        if (shotEveryArgs.size() != 2) return fail("--screenshot-every: expected SECONDS PATTERN");
        // Inside this block `seconds` is the interval's text and hides the number bound to
        // --seconds.
        const std::string& seconds = shotEveryArgs.at(0);
        const std::string& pattern = shotEveryArgs.at(1);
        // The lower bound matters to the session, which steps its next shot time forward by this
        // interval in a loop: an interval of 0 would never get past the current time.
        if (!ParseDecimal(seconds, shotEvery) || !(shotEvery >= 0.01) || !(shotEvery <= 3600.0)) {
            return fail("--screenshot-every: SECONDS must be a number from 0.01 to 3600, got '" + seconds + "'");
        }
        if (!frontend::IsShotPattern(pattern)) {
            return fail("--screenshot-every: PATTERN must hold {} for the shot number, got '" + pattern + "'");
        }
        out.screenshotEvery = shotEvery;
        out.screenshotPattern = pattern;
    }
    // The value was checked above, so at most one of these lines applies; without the option the
    // field stays empty and no override is installed.
    if (reachability == "none") out.reachability = ReachabilityOverride::None;
    if (reachability == "carrier") out.reachability = ReachabilityOverride::Carrier;
    if (reachability == "lan") out.reachability = ReachabilityOverride::Lan;
    // An empty fixedDt makes the desktop loop use the real clock, and empty seconds or frames mean
    // that limit does not exist.
    if (fixedOpt->count() > 0) out.fixedDt = fixedDt;
    if (secondsOpt->count() > 0) out.seconds = seconds;
    if (framesOpt->count() > 0) out.frames = frames;
    return {};
}

}  // namespace app
