/*
 * Builds the log sink that hands each line to an spdlog logger writing to stderr and, when a path
 * is given, to a file as well. Callers see just the LogSink interface; the level mapping and the
 * logger stay private here.
 */
#include "engine/core/default_log_sink.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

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
    // Reached only by a value outside the enumerators, which is logged as info.
    return spdlog::level::info;
}

// Formats through spdlog: stderr with colours, and an optional file.
class SpdlogSink final : public LogSink {
public:
    explicit SpdlogSink(const std::string& logFile) {
        std::vector<spdlog::sink_ptr> sinks;
        sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
        if (!logFile.empty()) {
            // The true truncates the file, so each start begins an empty log.
            sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(logFile, true));
        }
        mLogger = std::make_shared<spdlog::logger>("tankbattle", sinks.begin(), sinks.end());
        // spdlog loggers default to info, which would drop trace and debug lines here.
        mLogger->set_level(spdlog::level::trace);
        mLogger->set_pattern("%H:%M:%S.%e %^%L%$ %v");
        // Flushes after every line, so the last ones survive an abort.
        mLogger->flush_on(spdlog::level::trace);
    }
    void Write(const LogLine& line) override {
        mLogger->log(ToSpd(line.level), "[{}] {}", line.tag, line.message);
    }

private:
    std::shared_ptr<spdlog::logger> mLogger;
};

}  // namespace

std::shared_ptr<LogSink> MakeDefaultLogSink(const std::string& logFile) {
    return std::make_shared<SpdlogSink>(logFile);
}

}  // namespace engine
