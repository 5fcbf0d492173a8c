#include "app/client_run.h"

// The page's run loop. The browser calls the page at each of the display's
// animation frames; a frame pacer runs the game's frame when one is due at
// the target rate (or at --fixed-dt's step), so the page never sleeps or
// spins: between frames the browser has its thread back for the socket,
// input and drawing. Before the first frame the page takes the lock on its
// settings store (two tabs never play as one user) and waits, without
// blocking, for the answer.

#include <emscripten.h>
#include <emscripten/html5.h>

#include <memory>

#include "app/client_session.h"
#include "engine/core/application.h"
#include "engine/core/frame_pacer.h"
#include "engine/platform/settings.h"

namespace app {

namespace {

struct PageRun {
    explicit PageRun(const ClientOptions& o) : options(o), session(options), pacer(60, options.fixedDt) {}

    ClientOptions options;
    ClientSession session;
    engine::FramePacer pacer;
    // Main-loop work, for the page's own figures (tbFrameStats).
    double workMs = 0.0;
    double maxWorkMs = 0.0;
};

std::unique_ptr<PageRun>& Run() {
    static std::unique_ptr<PageRun> run;
    return run;
}

// The page's own hooks (web/shell/tankbattle.js); absent ones do nothing.
EM_JS(void, tb_page_event, (const char* name, const char* detail), {
    const hook = Module["tbOnPageEvent"];
    if (hook) hook(UTF8ToString(name), UTF8ToString(detail));
});

EM_JS(void, tb_page_lock_store, (const char* key), {
    const name = UTF8ToString(key);
    const locks = Module["tbSettingsLocks"] || (Module["tbSettingsLocks"] = {});
    const take = Module["tbLockStore"] || (() => Promise.resolve(true));
    take(name).then((held) => {
        locks[name] = held;
        _tb_page_store_ready();
    });
});

EM_BOOL OnAnimationFrame(double timeMs, void*) {
    PageRun& run = *Run();
    if (run.session.Done()) {
        const int code = run.session.Finish();
        tb_page_event("ended", std::to_string(code).c_str());
        Run().reset();
        return EM_FALSE;
    }
    run.pacer.SetTargetFrameRate(engine::Application::TargetFrameRate());
    const std::optional<double> dt = run.pacer.OnDisplayFrame(timeMs / 1000.0);
    if (!dt) return EM_TRUE;
    const double start = emscripten_get_now();
    run.session.Frame(*dt);
    const double work = emscripten_get_now() - start;
    run.workMs += work;
    if (work > run.maxWorkMs) run.maxWorkMs = work;
    if (run.session.Frames() == 1) tb_page_event("first-frame", "");
    return EM_TRUE;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void tb_page_store_ready() {
    if (Run()) emscripten_request_animation_frame_loop(&OnAnimationFrame, nullptr);
}

// Frames run and the main-loop work they took, in milliseconds; the work
// figures are reset by each call, so a caller measures from its last call.
EMSCRIPTEN_KEEPALIVE double tb_page_frames() { return Run() ? static_cast<double>(Run()->session.Frames()) : 0.0; }
EMSCRIPTEN_KEEPALIVE double tb_page_take_work_ms() {
    if (!Run()) return 0.0;
    const double work = Run()->workMs;
    Run()->workMs = 0.0;
    return work;
}
EMSCRIPTEN_KEEPALIVE double tb_page_take_max_work_ms() {
    if (!Run()) return 0.0;
    const double work = Run()->maxWorkMs;
    Run()->maxWorkMs = 0.0;
    return work;
}

}  // extern "C"

int RunClient(const ClientOptions& options) {
    Run() = std::make_unique<PageRun>(options);
    if (std::optional<int> failed = Run()->session.Start()) {
        Run().reset();
        tb_page_event("failed", std::to_string(*failed).c_str());
        return *failed;
    }
    const std::string store = "tankbattle:" + engine::Settings::Path().string();
    tb_page_lock_store(store.c_str());
    return 0;
}

}  // namespace app
