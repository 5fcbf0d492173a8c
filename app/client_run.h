#pragma once

// The client's run: boot scene, frame loop, script, trace, shutdown.

#include "app/client_options.h"
#include "app/trace_writer.h"

namespace app {

// The exit code of a run that was to open a window and could not (no
// display, or one that cannot be reached); scripts/play then runs headless.
inline constexpr int kNoWindowExitCode = 3;

// Runs the client as `options` say and returns the process exit code.
// Stops on the script's quit, a run limit, or SIGINT/SIGTERM.
int RunClient(const ClientOptions& options);

// The common trace members, read from the running client.
TraceSample SampleClient(double lastPingMs, bool hasPing);

}  // namespace app
