#pragma once

// The client's command line. Parsing is separate from running so the
// tests can check every option and every error without starting a client.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "engine/core/log.h"

namespace app {

enum class ReachabilityOverride { None, Carrier, Lan };

struct ServerAddress {
    std::string host;
    int port = 0;
    // Set for a ws:// or wss:// address: the frames then travel over
    // WebSocket to it (host and port are its own, for the log).
    std::string webSocketUrl;
};

struct ClientOptions {
    std::optional<ServerAddress> server;
    // A router to ask for the game servers (the fastest one is joined);
    // excludes `server`.
    std::optional<ServerAddress> router;
    std::string settingsFile;  // empty: the user's config folder
    bool headless = false;
    // No sound even with a window (a headless run is silent unless `sound`).
    bool mute = false;
    // Sound in a headless run too: SDL's audio with no window, so that a
    // run can be heard, or written to a file by SDL's disk audio driver.
    bool sound = false;
    // The frame-rate readout on the battle screen (a developer's aid).
    bool showFps = false;
    std::optional<double> fixedDt;
    std::optional<double> seconds;
    std::optional<int64_t> frames;
    std::string scriptFile;
    std::string traceFile;
    int64_t traceEvery = 1;
    std::string logFile;
    engine::LogLevel logLevel = engine::LogLevel::Info;
    // The window's size, or the virtual screen's when headless.
    int screenWidth = 1136;
    int screenHeight = 640;
    // A PNG of the last frame (or of the frame at screenshotAt) of the run;
    // headless, it is drawn offscreen.
    std::string screenshotFile;
    std::optional<double> screenshotAt;
    // A series of PNGs, one every screenshotEvery seconds, named by the
    // pattern (its "{}" becomes the shot's number).
    std::optional<double> screenshotEvery;
    std::string screenshotPattern;
    std::string language;  // empty: the device's
    std::string feedbackUrl;  // empty: the build's FEEDBACK_POST_URL
    std::optional<ReachabilityOverride> reachability;
    // CA certificates (PEM) that wss:// trusts besides the system's.
    std::string caFile;
};

// Parses "HOST:PORT" (a bracketed IPv6 host is accepted), or a
// ws://HOST[:PORT][/PATH] or wss://... URL. Returns false, with the reason in
// `error`, on anything else.
bool ParseServerAddress(const std::string& text, ServerAddress& out, std::string& error);
// Parses "WxH" with both sides positive.
bool ParseScreenSize(const std::string& text, int& width, int& height, std::string& error);

struct ParseOutcome {
    // Set when the process should end now: 0 after --help, non-zero after
    // an error (already printed to `err`).
    std::optional<int> exitCode;
};

ParseOutcome ParseClientOptions(int argc, const char* const* argv, ClientOptions& out, std::ostream& stdOut,
                                std::ostream& err);

}  // namespace app
