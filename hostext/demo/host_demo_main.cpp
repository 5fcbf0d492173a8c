// tankbattle-hostdemo FILE: installs a bridge that answers from FILE (a file
// of canned answers), calls every operation of the host extension facade
// once, and prints what each caller receives. Secrets are masked.

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <string>

#include "engine/core/main_thread.h"
#include "hostext/demo/host_demo_calls.h"
#include "hostext/host_bridge.h"
#include "hostext/scripted_host_bridge.h"

using namespace hostext;

int main(int argc, char** argv) {
    CLI::App app{
        "Calls every operation of the host extension facade against a file of canned answers "
        "and prints what each caller receives (secrets masked)."};
    app.name("tankbattle-hostdemo");
    std::string file;
    app.add_option("FILE", file, "canned answers (JSON), e.g. hostext/demo/canned_answers.json")
        ->required()
        ->check(CLI::ExistingFile);
    CLI11_PARSE(app, argc, argv);

    std::string error;
    auto bridge = ScriptedHostBridge::FromFile(file, error);
    if (!bridge) {
        fmt::print(stderr, "tankbattle-hostdemo: {}\n", error);
        return 2;
    }
    engine::MainThread::MarkCurrent();
    LumoGameExtPlugin::Install(std::move(bridge));

    CallEverything();

    // Answers come through the main thread's queue, as they would each frame.
    int rounds = 0;
    while (engine::MainThread::RunPending() > 0 && ++rounds < 100) {
    }
    EndAndReport();
    return 0;
}
