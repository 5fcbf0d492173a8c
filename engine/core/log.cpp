/*
 * Turns log calls into escaped lines and hands them to a replaceable set of sinks. Log::Write
 * drops disabled levels without locking, escapes the message, then takes the one mutex under which
 * repeats are held back and sinks are written. With coalescing on, HoldRepeat remembers recent
 * lines and counts their repeats; no timer runs, so a count comes out only when a later line
 * arrives, coalescing is switched off or FlushRepeats is called. Separate helpers shorten foreign
 * text and strip addresses before callers log them.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <atomic>

#include "engine/core/default_log_sink.h"

namespace engine {

namespace {

// A line written within the last second, and how often it came again since.
struct Repeat {
    LogLevel level;
    std::string tag;
    std::string message;
    // When the line was written. Repeats do not renew it, so a line that keeps coming is written
    // again about once a second.
    std::chrono::steady_clock::time_point since;
    uint64_t held = 0;
};

constexpr auto kRepeatWindow = std::chrono::seconds(1);
// Distinct lines remembered at once; the oldest makes room.
constexpr size_t kMaxRepeats = 64;

struct LogState {
    // Guards everything here except `level`, which is atomic so that disabled lines cost no lock.
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
    std::atomic<LogLevel> level{LogLevel::Info};
    bool coalesce = false;
    Log::ClockFn clock = nullptr;
    std::vector<Repeat> repeats;  // oldest first
};

LogState& S() {
    static LogState* state = [] {
        auto* s = new LogState;  // never destroyed: threads may log during exit
        s->sinks.push_back(MakeDefaultLogSink(std::string{}));
        return s;
    }();
    return *state;
}


// Under the state's lock.
void WriteToSinks(LogState& s, const LogLine& line) {
    // A sink must not log an enabled line from its Write: the mutex is already held and is not
    // recursive.
    for (const auto& sink : s.sinks) sink->Write(line);
}

// Leaves `held` as it is, so callers must drop the entry afterwards or the same count would be
// reported twice.
void ReportHeld(LogState& s, const Repeat& r) {
    if (r.held == 0) return;
    WriteToSinks(s, LogLine{r.level, r.tag, fmt::format("{} … {} more in the last second", r.message, r.held)});
}

// Whether the line is a repeat to hold back; otherwise it is remembered.
bool HoldRepeat(LogState& s, const LogLine& line) {
    const auto now = s.clock ? s.clock() : std::chrono::steady_clock::now();
    // Stable, so the remaining entries stay oldest first, which the eviction below relies on.
    auto over = std::stable_partition(s.repeats.begin(), s.repeats.end(),
                                      [&](const Repeat& r) { return now - r.since < kRepeatWindow; });
    for (auto it = over; it != s.repeats.end(); ++it) ReportHeld(s, *it);
    s.repeats.erase(over, s.repeats.end());
    for (Repeat& r : s.repeats) {
        if (r.level == line.level && r.tag == line.tag && r.message == line.message) {
            ++r.held;
            return true;
        }
    }
    if (s.repeats.size() >= kMaxRepeats) {
        // The evicted entry's count is reported early rather than lost.
        ReportHeld(s, s.repeats.front());
        s.repeats.erase(s.repeats.begin());
    }
    s.repeats.push_back(Repeat{line.level, line.tag, line.message, now, 0});
    return false;
}

// The length of the valid UTF-8 sequence at `p` (of `n` bytes), 0 if none.
size_t Utf8Length(const unsigned char* p, size_t n) {
    // Needs at least one byte. ASCII also gives 0 here, so the caller handles it beforehand.
    const unsigned char b = p[0];
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms.
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b >= 0xE0 && b <= 0xEF) len = 3;
    else if (b >= 0xF0 && b <= 0xF4) len = 4;
    else return 0;
    // The narrower bounds after 0xE0 and 0xF0 reject overlong forms; the one after 0xF4 stops at
    // U+10FFFF.
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
    // The length is tested first, so a sequence cut off at the end of the text is never read past
    // it.
    if (n < len || p[1] < lo || p[1] > hi) return 0;
    for (size_t i = 2; i < len; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    }
    return len;
}

bool IsC1(const unsigned char* p, size_t len) { return len == 2 && p[0] == 0xC2 && p[1] < 0xA0; }

}  // namespace

// Copies the plain stretches between escapes in one piece. For a, newline, b it appends "a", then
// the two characters \n, and "b" after the loop. A backslash in the text is not escaped, so the
// result cannot be turned back unambiguously.
std::string EscapeControlCharacters(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    std::string out;
    size_t copied = 0;  // bytes of `text` already in `out`, when it is used
    bool escaping = false;
    for (size_t i = 0; i < n;) {
        size_t len = 1;
        bool escape = false;
        if (p[i] < 0x80) {
            escape = p[i] < 0x20 || p[i] == 0x7F;
        } else {
            len = Utf8Length(p + i, n - i);
            escape = len == 0 || IsC1(p + i, len);
            // An invalid byte is escaped alone and the scan resumes at the very next byte.
            if (len == 0) len = 1;
        }
        if (escape) {
            if (!escaping) {
                out.reserve(n + 16);
                escaping = true;
            }
            out.append(text.substr(copied, i - copied));
            const unsigned char c = len == 2 ? p[i + 1] : p[i];  // a C1 character as its code point
            if (len == 2) out += fmt::format("\\u{:04x}", c);
            else if (c == '\n') out += "\\n";
            else if (c == '\r') out += "\\r";
            else if (c == '\t') out += "\\t";
            else out += fmt::format("\\x{:02x}", c);
            copied = i + len;
        }
        i += len;
    }
    if (!escaping) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

// The limit covers the quoted part only; the note about the rest is added on top.
std::string PeerText(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    size_t cut = maxBytes;
    // Not inside a character: back to the start of the one cut through.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return fmt::format("{}… ({} more bytes)", text.substr(0, cut), text.size() - cut);
}

// Works without a scheme too: "x@h/a?k=1" gives "h/a".
std::string UrlForLog(std::string_view url) {
    size_t authority = url.find("://");
    authority = authority == std::string_view::npos ? 0 : authority + 3;
    const size_t rest = url.find_first_of("/?#", authority);
    std::string_view host = url.substr(authority, rest == std::string_view::npos ? std::string_view::npos : rest - authority);
    // The host part already ends at the first slash, so an @ in the path is not mistaken for user
    // information. The last @ counts, since the part before it may contain others.
    if (const size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    std::string out(url.substr(0, authority));
    out += host;
    if (rest != std::string_view::npos) {
        const std::string_view tail = url.substr(rest);
        out += tail.substr(0, tail.find_first_of("?#"));
    }
    return out;
}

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
        // An exact, case-sensitive match; `out` is left untouched when nothing matches.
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
    // The facade's lock covers only writers. Tests read while other threads may be logging, so
    // this sink has its own mutex.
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
        // Counts lines, not occurrences: a message containing the text twice adds one.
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
    // Copied and escaped before the lock is taken, to keep it short. Repeats are therefore
    // compared in their escaped form.
    LogLine line{level, std::string(tag), EscapeControlCharacters(message)};
    std::lock_guard lock(s.mutex);
    if (s.coalesce && HoldRepeat(s, line)) return;
    WriteToSinks(s, line);
}

void Log::SetCoalescing(bool on) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!on) {
        // Counts still held go to the current sinks before they are forgotten.
        for (const Repeat& r : s.repeats) ReportHeld(s, r);
        s.repeats.clear();
    }
    s.coalesce = on;
}

bool Log::Coalescing() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.coalesce;
}

void Log::FlushRepeats() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    for (const Repeat& r : s.repeats) ReportHeld(s, r);
    // The lines are forgotten as well, so the next identical one is written in full even within
    // its second.
    s.repeats.clear();
}

void Log::SetClock(ClockFn clock) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.clock = clock;
}

void Log::SetLevel(LogLevel level) { S().level.store(level); }
LogLevel Log::Level() { return S().level.load(std::memory_order_relaxed); }

void Log::SetSinks(std::vector<std::shared_ptr<LogSink>> sinks) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // Held counts are not flushed here and would reach the new sinks; switch coalescing off first
    // to send them to the old ones.
    s.sinks = std::move(sinks);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.sinks.push_back(std::move(sink));
}

void Log::UseDefaultSinks(const std::string& logFile) {
    SetSinks({MakeDefaultLogSink(logFile)});
    SetCoalescing(true);
}

std::vector<std::shared_ptr<LogSink>> Log::Sinks() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.sinks;
}

// The initialisers save the previous state before the body changes it. Captures must be destroyed
// in reverse order of creation, or an outer one's state is restored too early.
Log::Capture::Capture(LogLevel level, bool coalesce)
    : mSink(std::make_shared<CapturingLogSink>()), mPrevious(Sinks()), mPreviousLevel(Level()),
      mPreviousCoalescing(Coalescing()) {
    SetCoalescing(false);  // what the previous sinks held back goes to them
    SetSinks({mSink});
    SetLevel(level);
    SetCoalescing(coalesce);
}

Log::Capture::~Capture() {
    // Switched off while the capturing sink is still installed, so counts held during the capture
    // do not leak into the previous sinks.
    SetCoalescing(false);
    SetSinks(std::move(mPrevious));
    SetLevel(mPreviousLevel);
    SetCoalescing(mPreviousCoalescing);
}

}  // namespace engine
