#include "engine/core/log.h"

#include <atomic>

#include "engine/core/default_log_sink.h"

namespace engine {

namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
    std::atomic<LogLevel> level{LogLevel::Info};
};

LogState& S() {
    static LogState* state = [] {
        auto* s = new LogState;  // never destroyed: threads may log during exit
        s->sinks.push_back(MakeDefaultLogSink(std::string{}));
        return s;
    }();
    return *state;
}


}  // namespace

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

void CapturingLogSink::Write(const LogLine& line) {
    std::lock_guard lock(mMutex);
    mLines.push_back(line);
}

std::vector<LogLine> CapturingLogSink::Lines() const {
    std::lock_guard lock(mMutex);
    return mLines;
}

bool CapturingLogSink::Contains(std::string_view text) const { return Count(text) > 0; }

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
    if (!Enabled(level)) return;
    auto& s = S();
    LogLine line{level, std::string(tag), std::string(message)};
    std::lock_guard lock(s.mutex);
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
    SetSinks({MakeDefaultLogSink(logFile)});
}

std::vector<std::shared_ptr<LogSink>> Log::Sinks() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.sinks;
}

Log::Capture::Capture(LogLevel level)
    : mSink(std::make_shared<CapturingLogSink>()), mPrevious(Sinks()), mPreviousLevel(Level()) {
    SetSinks({mSink});
    SetLevel(level);
}

Log::Capture::~Capture() {
    SetSinks(std::move(mPrevious));
    SetLevel(mPreviousLevel);
}

}  // namespace engine
