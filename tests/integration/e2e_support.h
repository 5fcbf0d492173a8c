#pragma once

// Whole-match runs of the headless client against the development server:
// a scratch folder per test, the server and any number of clients as
// processes on loopback, and readers for their traces and logs.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdlib.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "process.h"
#include "tests/support/temp_dir.h"

namespace integrationtest {

using Json = nlohmann::json;
using Vec3 = std::array<double, 3>;

inline Vec3 ToVec3(const Json& j) { return {j.at(0).get<double>(), j.at(1).get<double>(), j.at(2).get<double>()}; }

inline double Distance(const Vec3& a, const Vec3& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

// The horizontal distance: tanks live on the ground plane.
inline double Flat(const Vec3& a, const Vec3& b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

// A trace's `tanks` entry with this handle, or null.
inline const Json* TankIn(const Json& line, int handle) {
    if (!line.contains("tanks") || !line["tanks"].is_array()) return nullptr;
    for (const Json& t : line["tanks"]) {
        if (t.value("handle", -1) == handle) return &t;
    }
    return nullptr;
}

inline const Json* LocalTankIn(const Json& line) {
    if (!line.contains("tanks") || !line["tanks"].is_array()) return nullptr;
    for (const Json& t : line["tanks"]) {
        if (t.value("local", false)) return &t;
    }
    return nullptr;
}

// Seconds shown by a "m:ss" clock text, or nothing for any other text.
inline std::optional<int> ClockSeconds(const Json& text) {
    if (!text.is_string()) return std::nullopt;
    std::smatch m;
    const std::string s = text.get<std::string>();
    if (!std::regex_match(s, m, std::regex("([0-9]+):([0-5][0-9])"))) return std::nullopt;
    return std::stoi(m[1]) * 60 + std::stoi(m[2]);
}

// N of a "Relive (N)" countdown text, or nothing.
inline std::optional<int> ReliveSeconds(const Json& text) {
    if (!text.is_string()) return std::nullopt;
    std::smatch m;
    const std::string s = text.get<std::string>();
    if (!std::regex_match(s, m, std::regex("Relive \\(([0-9]+)\\)"))) return std::nullopt;
    return std::stoi(m[1]);
}

inline bool InBattle(const Json& line) {
    return line.value("login_state", -1) == 10 && line.contains("scenes") &&
           line["scenes"] == Json::array({"UIBattle", "SceneTemplate"});
}

inline size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class E2ETest : public ::testing::Test {
protected:
    struct Client {
        std::string name;
        Process process;
    };


    void TearDown() override {
        if (HasFailure()) {
            // The ends of the logs: whole-match logs are long.
            for (const auto& c : mClients) std::cerr << "--- " << c->name << ".log\n" << Tail(Path(c->name + ".log"));
            std::cerr << "--- server.out\n" << Tail(Path("server.out")) << "\n";
        }
        for (auto& c : mClients) c->process.Kill();
        mServer.Kill();
        if (HasFailure() && std::getenv("TB_E2E_KEEP")) {
            mDir.Keep();
            std::cerr << "kept " << mDir.Path() << "\n";
        }
    }

    std::string Path(const std::string& name) const { return (mDir.Path() / name).string(); }

    static std::string Tail(const std::string& path, size_t bytes = 6000) {
        const std::string text = ReadFile(path);
        return text.size() <= bytes ? text : "...\n" + text.substr(text.size() - bytes);
    }

    // Starts the server on a port the OS picks, with `args` after the
    // common ones; returns the port, or 0 when it did not come up.
    int StartServer(const std::vector<std::string>& args) {
        std::vector<std::string> all{TB_SERVER_EXE, "--port", "0", "--log-level", "debug"};
        all.insert(all.end(), args.begin(), args.end());
        EXPECT_TRUE(mServer.Start(all, Path("server.out")));
        std::smatch m;
        std::string text;
        const bool up = WaitFor(
            [&] {
                text = ReadFile(Path("server.out"));
                return std::regex_search(text, m, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"));
            },
            std::chrono::seconds(10));
        EXPECT_TRUE(up) << text;
        return up ? std::stoi(m[1]) : 0;
    }

    // Starts a headless client called `name` (its files are name.*: the
    // script name.txt, the trace name.jsonl, the log name.log, the settings
    // name.settings.json) for `seconds` of engine time at 50 frames a second.
    // `server` replaces the --server option when given (e.g. --router HOST:PORT);
    // `extraArgs` come after the common options.
    void StartClient(const std::string& name, int port, double seconds, const std::string& script, int traceEvery,
                     std::vector<std::string> server = {}, const std::vector<std::string>& extraArgs = {}) {
        std::ofstream(Path(name + ".txt")) << script;
        auto c = std::make_unique<Client>();
        c->name = name;
        if (server.empty()) server = {"--server", "127.0.0.1:" + std::to_string(port)};
        std::vector<std::string> args{TB_CLIENT_EXE, "--headless", server.at(0), server.at(1),
                                      "--settings", Path(name + ".settings.json"), "--fixed-dt", std::to_string(kDt),
                                      "--seconds", std::to_string(seconds), "--script", Path(name + ".txt"),
                                      "--trace", Path(name + ".jsonl"), "--trace-every", std::to_string(traceEvery),
                                      "--log-file", Path(name + ".log"), "--log-level", "debug"};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        ASSERT_TRUE(c->process.Start(args, Path(name + ".out")));
        mClients.push_back(std::move(c));
    }

    // The port of the server's "listening on ws://" (or wss://) line; 0 when
    // there is none.
    int ServerWebSocketPort(const std::string& scheme) const {
        std::smatch m;
        const std::string text = ReadFile(Path("server.out"));
        if (!std::regex_search(text, m, std::regex("listening on " + scheme + "://127\\.0\\.0\\.1:([0-9]+)"))) return 0;
        return std::stoi(m[1]);
    }

    // Waits for every client to end by itself, with exit code 0.
    void WaitClients(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (auto& c : mClients) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            const auto status = c->process.Wait(std::max(left, std::chrono::milliseconds(1)));
            ASSERT_TRUE(status) << c->name << " did not end";
            EXPECT_EQ(*status, 0) << c->name << ": " << ReadFile(Path(c->name + ".out"));
        }
    }

    // Stops the server as an operator would; it must end cleanly (under the
    // sanitizers, with nothing to report).
    void StopServer() {
        mServer.Signal(SIGTERM);
        const auto status = mServer.Wait(std::chrono::seconds(10));
        ASSERT_TRUE(status) << "the server did not stop";
        EXPECT_EQ(*status, 0) << Tail(Path("server.out"));
    }

    std::vector<Json> Trace(const std::string& name) const {
        std::vector<Json> lines;
        std::ifstream in(Path(name + ".jsonl"));
        for (std::string l; std::getline(in, l);) {
            if (l.empty()) continue;
            Json j = Json::parse(l, nullptr, false);
            EXPECT_TRUE(j.is_object()) << "bad trace line: " << l;
            if (j.is_object()) lines.push_back(std::move(j));
        }
        return lines;
    }

    std::string Log(const std::string& name) const { return ReadFile(Path(name + ".log")); }
    std::string ServerLog() const { return ReadFile(Path("server.out")); }

    static constexpr double kDt = 0.02;
    static constexpr const char* kJoin =
        "at 0.2 type NickNameInput Rookie\n"
        "at 0.4 click JoinButton\n";

    testsupport::TempDir mDir{"tb-e2e"};
    Process mServer;
    std::vector<std::unique_ptr<Client>> mClients;
};

}  // namespace integrationtest
