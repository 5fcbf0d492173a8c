#pragma once

// The log facade: levels, a short tag per line, swappable sinks.
// Thread-safe: the socket completion thread logs too.

#include <fmt/format.h>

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
    // The default: stderr, and `logFile` too when it is not empty.
    static void UseDefaultSinks(const std::string& logFile = {});

    // Installs a capturing sink in place of all others until destroyed,
    // then puts the previous sinks and level back. For tests.
    class Capture {
    public:
        explicit Capture(LogLevel level = LogLevel::Trace);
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
    };

private:
    template <typename... A>
    static void Emit(LogLevel level, std::string_view tag, fmt::format_string<A...> f, A&&... a) {
        if (!Enabled(level)) return;
        Write(level, tag, fmt::format(f, std::forward<A>(a)...));
    }
    static std::vector<std::shared_ptr<LogSink>> Sinks();
};

}  // namespace engine
