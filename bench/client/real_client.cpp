// The real client, as a player's device runs it: the headless client
// program against the development server with firing bots, over loopback.
// A counter preloaded into the client (alloc_preload.cpp) reports what its
// main thread did in a window of the match, after the join: heap
// allocations, frames and CPU time. The client drives, aims and fires
// through its sticks from an input script the whole time.
//
//   bench_real_client [--client-seconds=S] [--client-exe=PATH] [--server-exe=PATH]
//                     [benchmark flags]
//
// S (default 12) is the length of the measured window. It starts 8 seconds
// into the run, when the battle has been going for about 6 (the pools and
// the codec's messages have grown to what the match needs), and the client
// runs for 4 seconds more after it. The programs are those of this build
// unless named (to measure another build's in the same run).

#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/integration/process.h"

namespace {

using namespace std::chrono_literals;
using integrationtest::Process;
using integrationtest::ReadFile;
using integrationtest::WaitFor;

double gWindowSeconds = 12.0;
std::string gClientExe = TB_CLIENT_EXE;
std::string gServerExe = TB_SERVER_EXE;
constexpr double kJoinSeconds = 8.0;  // the join and the first seconds of the battle stay out
constexpr double kAfterSeconds = 4.0;

// Drives in a square and fires a shell every half second, aiming round
// the compass, for the whole run.
std::string Script(double seconds) {
    std::ostringstream s;
    s << "at 0.3 type NickNameInput Bench\nat 0.6 click JoinButton\n";
    const char* drives[] = {"60 0", "0 60", "-60 0", "0 -60"};
    int shot = 0;
    for (double t = 2.0; t < seconds; t += 0.5, ++shot) {
        if (shot % 4 == 0) s << "at " << t << " stick left " << drives[(shot / 4) % 4] << "\n";
        const double a = 0.7 * shot;
        s << "at " << t << " stick right " << std::lround(60 * std::cos(a)) << " " << std::lround(60 * std::sin(a))
          << "\n";
        s << "at " << t + 0.25 << " stick right release\n";
    }
    return s.str();
}

struct Window {
    double allocations = 0, sleeps = 0, cpuNs = 0, wallNs = 0;
};

bool ParseWindow(const std::string& text, Window& w) {
    unsigned long long a = 0, s = 0, c = 0, n = 0;
    if (std::sscanf(text.c_str(), "allocations=%llu sleeps=%llu cpu_ns=%llu wall_ns=%llu", &a, &s, &c, &n) != 4) {
        return false;
    }
    w = {static_cast<double>(a), static_cast<double>(s), static_cast<double>(c), static_cast<double>(n)};
    return true;
}

void BM_RealClient(benchmark::State& state) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "tb-real-client-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const fs::path dir = pattern;
    auto path = [&](const char* name) { return (dir / name).string(); };
    const double runSeconds = kJoinSeconds + gWindowSeconds + kAfterSeconds;
    Window total;
    for (auto _ : state) {
        Process server;
        // Ten tanks: nine bots and the client, in one long match.
        if (!server.Start({gServerExe, "--port", "0", "--bots", "10", "--seed", "11", "--match-seconds", "600",
                           "--spawn-protection", "1", "--log-level", "warning"},
                          path("server.out"))) {
            state.SkipWithError("the server did not start");
            break;
        }
        std::smatch m;
        std::string text;
        if (!WaitFor(
                [&] {
                    text = ReadFile(path("server.out"));
                    return std::regex_search(text, m, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"));
                },
                10s)) {
            state.SkipWithError(("the server did not listen: " + text).c_str());
            break;
        }
        std::ofstream(path("script.txt")) << Script(runSeconds);
        fs::remove(path("window.txt"));
        Process client;
        const std::string window = std::to_string(kJoinSeconds) + "," + std::to_string(kJoinSeconds + gWindowSeconds);
        if (!client.Start({gClientExe, "--headless", "--server", "127.0.0.1:" + std::string(m[1]), "--settings",
                           path("settings.json"), "--seconds", std::to_string(runSeconds), "--script",
                           path("script.txt"), "--log-file", path("client.log"), "--log-level", "warning"},
                          path("client.out"),
                          {"LD_PRELOAD=" TB_ALLOC_PRELOAD, "TB_ALLOC_WINDOW=" + window,
                           "TB_ALLOC_OUT=" + path("window.txt")})) {
            state.SkipWithError("the client did not start");
            break;
        }
        const auto status = client.Wait(std::chrono::milliseconds(static_cast<int>((runSeconds + 30) * 1000)));
        server.Signal(SIGTERM);
        server.Wait(10s);
        Window w;
        if (!status || *status != 0 || !ParseWindow(ReadFile(path("window.txt")), w) || w.sleeps < 1) {
            state.SkipWithError(("the client run gave no figure: " + ReadFile(path("client.out"))).c_str());
            break;
        }
        total.allocations += w.allocations;
        total.sleeps += w.sleeps;
        total.cpuNs += w.cpuNs;
        total.wallNs += w.wallNs;
        state.SetIterationTime(w.wallNs * 1e-9);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (total.sleeps < 1) return;
    // A frame that finds itself late does not sleep, so frames are counted
    // from the wall clock at the client's 60 a second when fewer slept.
    const double frames = std::max(total.sleeps, total.wallNs * 1e-9 * 60.0);
    state.counters["client_allocs_per_frame"] = total.allocations / frames;
    state.counters["client_frame_us"] = total.cpuNs * 1e-3 / frames;
    state.counters["client_frames_per_s"] = total.sleeps / (total.wallNs * 1e-9);
}

BENCHMARK(BM_RealClient)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--client-seconds=", 0) == 0) {
            gWindowSeconds = std::max(1.0, std::stod(a.substr(17)));
            continue;
        }
        if (a.rfind("--client-exe=", 0) == 0) {
            gClientExe = a.substr(13);
            continue;
        }
        if (a.rfind("--server-exe=", 0) == 0) {
            gServerExe = a.substr(13);
            continue;
        }
        rest.push_back(argv[i]);
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
