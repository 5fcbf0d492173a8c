// The host demo in a page (web/shell/hostdemo.html): the page around it is
// the host, its bridge object answering from the canned answers file, or,
// in a page without one, the stub. What each caller receives is printed
// (secrets masked) once the answers are in: they come after the calls
// return, as a host app's would.

#include <emscripten.h>

#include "engine/core/main_thread.h"
#include "hostext/demo/host_demo_calls.h"

namespace {

void End(void*) {
    engine::MainThread::RunPending();
    hostext::EndAndReport();
    EM_ASM({
        if (Module["tbDemoDone"]) Module["tbDemoDone"]();
    });
}

}  // namespace

int main() {
    engine::MainThread::MarkCurrent();
    hostext::CallEverything();
    // The page's answers come as microtasks, all before this timer.
    emscripten_async_call(End, nullptr, 0);
    return 0;
}
