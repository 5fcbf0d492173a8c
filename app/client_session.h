#pragma once

// One run of the client, in three steps the run loop calls: Start (the
// boot scene, the window, the script and the trace), Frame (one engine
// frame and what the run does around it) and Finish (the closing line and
// shutdown). The desktop's loop paces frames with a clock of its own
// (client_run.cpp); the page's are paced by the browser's animation frames
// (client_run_web.cpp).

#include <cstdint>
#include <memory>
#include <optional>

#include "app/client_options.h"
#include "app/trace_writer.h"

namespace app {

class ClientSession {
public:
    explicit ClientSession(const ClientOptions& options);
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // Everything before the first frame. The exit code when the run cannot
    // start (a bad script or trace file, no window, a bad option value).
    std::optional<int> Start();
    // Whether the run is over: quit asked for, or a run limit reached.
    bool Done() const;
    // Runs one frame of `dt` seconds.
    void Frame(double dt);
    // Shuts down and returns the run's exit code.
    int Finish();

    int64_t Frames() const { return mFrames; }

private:
    struct Parts;
    const ClientOptions& mOptions;
    std::unique_ptr<Parts> mParts;
    int64_t mFrames = 0;
};

}  // namespace app
