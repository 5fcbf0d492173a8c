#include "app/client_run.h"

// The desktop's run loop: frames paced by a clock of the loop's own (the
// steady clock at the target rate, or --fixed-dt's paced fixed step), until
// the session is done or a stop signal comes.

#include <atomic>
#include <csignal>
#include <memory>

#include "app/client_session.h"
#include "app/paced_fixed_clock.h"
#include "engine/core/clock.h"

namespace app {

namespace {

// Shared between the signal handler and the frame loop, and atomic for that reason. The handler
// does nothing but set it, as little else is allowed there; the loop sees it before the next frame
// and the normal shutdown follows.
std::atomic<bool> gStopSignal{false};

extern "C" void OnStopSignal(int) { gStopSignal = true; }

}  // namespace

int RunClient(const ClientOptions& options) {
    ClientSession session(options);
    if (std::optional<int> failed = session.Start()) return *failed;

    std::unique_ptr<engine::FrameClock> clock;
    if (options.fixedDt) clock = std::make_unique<PacedFixedClock>(*options.fixedDt);
    else clock = std::make_unique<engine::RealClock>();

    gStopSignal = false;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    while (!session.Done() && !gStopSignal) session.Frame(clock->NextFrame());
    const int code = session.Finish();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return code;
}

}  // namespace app
