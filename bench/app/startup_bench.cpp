// The client's start as a player's device pays it, measured on the built
// executable: from spawning `tankbattle --headless` to its log line of the
// first frame (the loader, static initialisers, the boot scene and the
// first engine step), the shared libraries it has mapped by then, and the
// size of the executable once stripped of its symbols.
//
// No server runs: a headless run without a script stays on the login
// screen and sends nothing.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string TempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/tb-startup-" + std::to_string(::getpid()) + "-" + name;
}

// The distinct shared objects in a process's mappings.
int CountLibraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> libraries;
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        if (path.find(".so") != std::string::npos) libraries.insert(path);
    }
    return static_cast<int>(libraries.size());
}

struct Start {
    double seconds = -1;
    int libraries = 0;
};

// Spawns the client and waits for its first frame on its log (stderr and
// stdout share one pipe), then stops it.
Start RunOnce(const std::string& settings) {
    Start result;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> args{TB_CLIENT_PATH, "--headless", "--mute", "--settings", settings,
                                  "--log-level", "info", "--seconds", "30"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto t0 = Clock::now();
    const int spawned = posix_spawn(&pid, TB_CLIENT_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return result;
    }
    std::string seen;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buf, sizeof(buf));
        if (n <= 0) break;
        seen.append(buf, static_cast<size_t>(n));
        if (seen.find("first frame") != std::string::npos) {
            result.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            result.libraries = CountLibraries(pid);
            break;
        }
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(pipeFds[0]);
    return result;
}

void BM_HeadlessStart(benchmark::State& state) {
    const std::string settings = TempPath("settings.json");
    RunOnce(settings);  // the files it reads come into the page cache
    std::vector<double> times;
    int libraries = 0;
    for (auto _ : state) {
        const Start s = RunOnce(settings);
        if (s.seconds < 0) {
            state.SkipWithError("the client showed no first frame");
            break;
        }
        times.push_back(s.seconds);
        libraries = s.libraries;
        state.SetIterationTime(s.seconds);
    }
    std::remove(settings.c_str());
    std::remove((settings + ".lock").c_str());
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["start_to_first_frame_ms"] = times[times.size() / 2] * 1e3;
    state.counters["libraries_mapped"] = libraries;
}
BENCHMARK(BM_HeadlessStart)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StrippedClient(benchmark::State& state) {
    const std::string out = TempPath("stripped");
    for (auto _ : state) {
        const std::string cmd = std::string("'") + TB_STRIP + "' -o '" + out + "' '" + TB_CLIENT_PATH + "'";
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("strip failed");
            return;
        }
    }
    struct stat st {};
    if (::stat(out.c_str(), &st) != 0) {
        state.SkipWithError("no stripped file");
        return;
    }
    std::remove(out.c_str());
    state.counters["stripped_client_mb"] = static_cast<double>(st.st_size) / 1e6;
}
BENCHMARK(BM_StrippedClient)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
