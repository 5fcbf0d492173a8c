#include "app/trace_writer.h"

#include <cmath>

namespace app {

namespace {

// Microseconds are plenty, and the lines stay short and stable.
double Round6(double v) { return std::isfinite(v) ? std::round(v * 1e6) / 1e6 : 0.0; }

}  // namespace

nlohmann::ordered_json ToJson(const TraceSample& s) {
    nlohmann::ordered_json j;
    j["frame"] = s.frame;
    j["time"] = Round6(s.time);
    j["dt"] = Round6(s.dt);
    j["login_state"] = s.loginState;
    j["scenes"] = s.scenes;
    j["connected"] = s.connected;
    // JSON has no NaN or infinity; a value that is not finite is unknown.
    if (s.pingMs && std::isfinite(*s.pingMs)) j["ping_ms"] = Round6(*s.pingMs);
    else j["ping_ms"] = nullptr;
    if (s.tips) j["tips"] = *s.tips;
    else j["tips"] = nullptr;
    return j;
}

bool TraceWriter::Open(const std::string& path, int64_t every, std::string& error) {
    mOut.open(path, std::ios::out | std::ios::trunc);
    if (!mOut) {
        error = "cannot open the trace file " + path;
        return false;
    }
    mEvery = every < 1 ? 1 : every;
    return true;
}

void TraceWriter::Write(const TraceSample& sample) {
    if (!IsOpen()) return;
    nlohmann::ordered_json line = ToJson(sample);
    for (const Section& section : mSections) section(line);
    // Replace: a nickname typed by the player may be any bytes.
    mOut << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    // Flushed per line: a run that is killed keeps what it traced.
    mOut.flush();
}

void TraceWriter::Close() {
    if (mOut.is_open()) mOut.close();
}

}  // namespace app
