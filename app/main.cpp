#include <CLI/CLI.hpp>

#include <chrono>
#include <thread>

#include "engine/core/log.h"

int main(int argc, char** argv) {
    CLI::App app{"tankbattle: the tank battle client"};
    bool headless = false;
    double seconds = 3.0;
    app.add_flag("--headless", headless, "run without a window");
    app.add_option("--seconds", seconds, "end the run after this many seconds")->check(CLI::PositiveNumber);
    CLI11_PARSE(app, argc, argv);
    engine::Log::Info("app", "boot scene running for {} s", seconds);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return 0;
}
