#pragma once

// The trace: the client's state as one JSON object a line, every N frames.
// Member order is fixed (ordered_json) so lines diff well and read the same
// in every run. Later subsystems add their own members through sections.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct TraceSample {
    int64_t frame = 0;
    double time = 0;  // seconds since start
    double dt = 0;
    int loginState = 0;
    std::vector<std::string> scenes;
    bool connected = false;
    std::optional<double> pingMs;
    std::optional<std::string> tips;
};

nlohmann::ordered_json ToJson(const TraceSample& sample);

class TraceWriter {
public:
    // Adds members to a line after the common ones; called in the order added.
    using Section = std::function<void(nlohmann::ordered_json& line)>;

    bool Open(const std::string& path, int64_t every, std::string& error);
    bool IsOpen() const { return mOut.is_open(); }
    // Frames 1, 1 + N, 1 + 2N ... are written, so a short run still has a line.
    bool Due(int64_t frame) const { return IsOpen() && (frame - 1) % mEvery == 0; }
    void AddSection(Section section) { mSections.push_back(std::move(section)); }
    void Write(const TraceSample& sample);
    void Close();

private:
    std::ofstream mOut;
    int64_t mEvery = 1;
    std::vector<Section> mSections;
};

}  // namespace app
