#include "engine/core/default_log_sink.h"

// The page logs to the browser's console, each line at its level's
// console method, and keeps its last error where the page shows a start
// that failed (web/shell). A log file has no place in the page.

#include <emscripten.h>

namespace engine {

namespace {

EM_JS(void, tb_console_log, (int level, const char* text), {
    const line = UTF8ToString(text);
    if (level >= 4) {
        Module.tbLastError = line;
        console.error(line);
    } else if (level === 3) {
        console.warn(line);
    } else if (level === 2) {
        console.info(line);
    } else {
        console.debug(line);
    }
});

class ConsoleLogSink final : public LogSink {
public:
    void Write(const LogLine& line) override {
        const std::string text = fmt::format("[{}] {}", line.tag, line.message);
        tb_console_log(static_cast<int>(line.level), text.c_str());
    }
};

}  // namespace

std::shared_ptr<LogSink> MakeDefaultLogSink(const std::string&) { return std::make_shared<ConsoleLogSink>(); }

}  // namespace engine
