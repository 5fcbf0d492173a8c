#pragma once

// The log facade: levels, a short tag per line, swappable sinks.
// Thread-safe: the socket completion thread logs too.
//
// Lines carry text from outside (peers, files, the host app), so every
// line reaches the sinks with its control characters escaped ("\x1b",
// "\n"): nothing a peer sends can move the terminal's cursor, ring its
// bell or forge a line of its own. With coalescing on (the default sinks
// turn it on), a line repeated within a second is written once; the
// repeats are counted and reported on a line of their own, "… N more in
// the last second", when the second is over.

#include <fmt/format.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Trace, Debug, Info, Warning, Error, Off };

// Parses "trace", "debug", "info", "warning"/"warn", "error", "off".
// Returns false for anything else.
bool ParseLogLevel(std::string_view text, LogLevel& out);
std::string_view LogLevelName(LogLevel level);

// `text` with every control character (C0, DEL, C1) and every byte that is
// not part of valid UTF-8 written as an escape: "\n", "\r", "\t", "\xNN".
std::string EscapeControlCharacters(std::string_view text);

// What a log line may quote of a peer's text: at most `maxBytes` of it (cut
// at a character boundary), and how much was left out.
inline constexpr std::size_t kPeerTextBytes = 300;
std::string PeerText(std::string_view text, std::size_t maxBytes = kPeerTextBytes);

// An address as a log line may show it: without its query, fragment and
// user information, which can carry tokens.
std::string UrlForLog(std::string_view url);

struct LogLine {
    LogLevel level;
    std::string tag;
    std::string message;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    // Called under the facade's lock: sinks need no locking of their own.
    virtual void Write(const LogLine& line) = 0;
};

// Keeps every line, for tests to assert on.
class CapturingLogSink final : public LogSink {
public:
    void Write(const LogLine& line) override;
    std::vector<LogLine> Lines() const;
    // True when some line's message contains `text`.
    bool Contains(std::string_view text) const;
    size_t Count(std::string_view text) const;
    void Clear();

private:
    mutable std::mutex mMutex;
    std::vector<LogLine> mLines;
};

class Log {
public:
    static void Write(LogLevel level, std::string_view tag, std::string_view message);

    template <typename... A>
    static void Trace(std::string_view tag, fmt::format_string<A...> f, A&&... a) {
        Emit(LogLevel::Trace, tag, f, std::forward<A>(a)...);
    }
    template <typename... A>
    static void Debug(std::string_view tag, fmt::format_string<A...> f, A&&... a) {
        Emit(LogLevel::Debug, tag, f, std::forward<A>(a)...);
    }
    template <typename... A>
    static void Info(std::string_view tag, fmt::format_string<A...> f, A&&... a) {
        Emit(LogLevel::Info, tag, f, std::forward<A>(a)...);
    }
    template <typename... A>
    static void Warning(std::string_view tag, fmt::format_string<A...> f, A&&... a) {
        Emit(LogLevel::Warning, tag, f, std::forward<A>(a)...);
    }
    template <typename... A>
    static void Error(std::string_view tag, fmt::format_string<A...> f, A&&... a) {
        Emit(LogLevel::Error, tag, f, std::forward<A>(a)...);
    }

    static void SetLevel(LogLevel level);
    static LogLevel Level();
    static bool Enabled(LogLevel level) { return level >= Level() && level != LogLevel::Off; }

    // Replaces every sink. An empty list silences the log.
    static void SetSinks(std::vector<std::shared_ptr<LogSink>> sinks);
    static void AddSink(std::shared_ptr<LogSink> sink);
    // The default: stderr, and `logFile` too when it is not empty, with
    // coalescing on.
    static void UseDefaultSinks(const std::string& logFile = {});

    // Repeated lines (the same level, tag and text) within a second written
    // once, then counted. Off until turned on.
    static void SetCoalescing(bool on);
    // Writes the counts of repeats held back so far, whether their second is
    // over or not (at the end of a run).
    static void FlushRepeats();
    // The clock coalescing reads; null puts the steady clock back. For tests.
    using ClockFn = std::chrono::steady_clock::time_point (*)();
    static void SetClock(ClockFn clock);

    // Installs a capturing sink in place of all others until destroyed,
    // then puts the previous sinks, level and coalescing back. For tests;
    // every line is seen unless `coalesce` is set.
    class Capture {
    public:
        explicit Capture(LogLevel level = LogLevel::Trace, bool coalesce = false);
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
        CapturingLogSink& Sink() { return *mSink; }
        bool Contains(std::string_view text) const { return mSink->Contains(text); }
        size_t Count(std::string_view text) const { return mSink->Count(text); }

    private:
        std::shared_ptr<CapturingLogSink> mSink;
        std::vector<std::shared_ptr<LogSink>> mPrevious;
        LogLevel mPreviousLevel;
        bool mPreviousCoalescing;
    };

private:
    template <typename... A>
    static void Emit(LogLevel level, std::string_view tag, fmt::format_string<A...> f, A&&... a) {
        if (!Enabled(level)) return;
        Write(level, tag, fmt::format(f, std::forward<A>(a)...));
    }
    static std::vector<std::shared_ptr<LogSink>> Sinks();
    static bool Coalescing();
};

}  // namespace engine
