/*
 * Sends log lines to a replaceable set of sinks, by default one that writes through spdlog. One
 * lazily created state holds the sinks, the mutex that guards them and the atomic level. A line is
 * first tested against the level without the lock, then handed to each sink in turn under it.
 * Captures swap in their own sink and put the old setup back when they end.
 */
#include "engine/core/log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>

namespace engine {

namespace {

spdlog::level::level_enum ToSpd(LogLevel level) {
    switch (level) {
        case LogLevel::Trace: return spdlog::level::trace;
        case LogLevel::Debug: return spdlog::level::debug;
        case LogLevel::Info: return spdlog::level::info;
        case LogLevel::Warning: return spdlog::level::warn;
        case LogLevel::Error: return spdlog::level::err;
        case LogLevel::Off: return spdlog::level::off;
    }
    // Reached only by a value outside the enum, such as a bad cast.
    return spdlog::level::info;
}

// Formats through spdlog: stderr with colours, and an optional file.
class SpdlogSink final : public LogSink {
public:
    explicit SpdlogSink(const std::string& logFile) {
        std::vector<spdlog::sink_ptr> sinks;
        sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
        if (!logFile.empty()) {
            // `true` truncates the file, so each new sink starts it empty.
            sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(logFile, true));
        }
        mLogger = std::make_shared<spdlog::logger>("tankbattle", sinks.begin(), sinks.end());
        // Lets everything through, leaving Log's own level as the one filter.
        mLogger->set_level(spdlog::level::trace);
        mLogger->set_pattern("%H:%M:%S.%e %^%L%$ %v");
        // Flushes after every line, so the last lines before a crash are not left in a buffer.
        mLogger->flush_on(spdlog::level::trace);
    }
    void Write(const LogLine& line) override {
        // The message is passed as an argument, not as the format, so braces in it are printed as
        // they are.
        mLogger->log(ToSpd(line.level), "[{}] {}", line.tag, line.message);
    }

private:
    std::shared_ptr<spdlog::logger> mLogger;
};

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
    std::atomic<LogLevel> level{LogLevel::Info};
};

// The static's initialiser runs once even when several threads log first at the same moment.
LogState& S() {
    static LogState* state = [] {
        auto* s = new LogState;  // never destroyed: threads may log during exit
        s->sinks.push_back(std::make_shared<SpdlogSink>(std::string{}));
        return s;
    }();
    return *state;
}


}  // namespace

// Matching is exact and case-sensitive, so "Info" fails. On failure `out` keeps its value, and a
// caller can preset a default.
bool ParseLogLevel(std::string_view text, LogLevel& out) {
    struct Name {
        std::string_view name;
        LogLevel level;
    };
    static constexpr Name kNames[] = {
        {"trace", LogLevel::Trace}, {"debug", LogLevel::Debug},     {"info", LogLevel::Info},
        {"warning", LogLevel::Warning}, {"warn", LogLevel::Warning}, {"error", LogLevel::Error},
        {"off", LogLevel::Off},
    };
    for (const auto& n : kNames) {
        if (n.name == text) {
            out = n.level;
            return true;
        }
    }
    return false;
}

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Trace: return "trace";
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
        case LogLevel::Off: return "off";
    }
    return "info";
}

// Locks for itself because readers such as Lines and Count do not hold the facade's lock while
// other threads log.
void CapturingLogSink::Write(const LogLine& line) {
    std::lock_guard lock(mMutex);
    mLines.push_back(line);
}

std::vector<LogLine> CapturingLogSink::Lines() const {
    std::lock_guard lock(mMutex);
    return mLines;
}

bool CapturingLogSink::Contains(std::string_view text) const { return Count(text) > 0; }

// Counts lines, not occurrences: "a a" searched for "a" adds 1. The tag is not searched.
size_t CapturingLogSink::Count(std::string_view text) const {
    std::lock_guard lock(mMutex);
    size_t n = 0;
    for (const auto& l : mLines) {
        if (l.message.find(text) != std::string::npos) ++n;
    }
    return n;
}

void CapturingLogSink::Clear() {
    std::lock_guard lock(mMutex);
    mLines.clear();
}

void Log::Write(LogLevel level, std::string_view tag, std::string_view message) {
    // Emit has checked this already to save formatting; direct callers rely on the check here.
    if (!Enabled(level)) return;
    auto& s = S();
    // Built before locking, so the copies do not hold up other threads.
    LogLine line{level, std::string(tag), std::string(message)};
    std::lock_guard lock(s.mutex);
    // A sink must not log from its own Write: the mutex is held here and is not recursive.
    for (const auto& sink : s.sinks) sink->Write(line);
}

void Log::SetLevel(LogLevel level) { S().level.store(level); }
LogLevel Log::Level() { return S().level.load(std::memory_order_relaxed); }

void Log::SetSinks(std::vector<std::shared_ptr<LogSink>> sinks) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.sinks = std::move(sinks);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.sinks.push_back(std::move(sink));
}

void Log::UseDefaultSinks(const std::string& logFile) {
    SetSinks({std::make_shared<SpdlogSink>(logFile)});
}

// Returns a copy of the list; its shared pointers keep the sinks alive after they are replaced.
std::vector<std::shared_ptr<LogSink>> Log::Sinks() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.sinks;
}

// The old sinks and level are saved in the initialisers, before the body replaces them.
Log::Capture::Capture(LogLevel level)
    : mSink(std::make_shared<CapturingLogSink>()), mPrevious(Sinks()), mPreviousLevel(Level()) {
    SetSinks({mSink});
    SetLevel(level);
}

// Nested captures must end in reverse order, since each one restores what it found when it began.
Log::Capture::~Capture() {
    SetSinks(std::move(mPrevious));
    SetLevel(mPreviousLevel);
}

}  // namespace engine
