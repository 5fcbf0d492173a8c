#pragma once

// Child processes for the end-to-end tests: started with their output in a
// file, signalled, and waited for with a deadline; a child still running
// when its handle goes is killed, so no test leaves one behind.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace integrationtest {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Polls `done` every 20 ms until it holds or `timeout` passes.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { Kill(); }

    // Output (stdout and stderr) goes to `outputPath`.
    bool Start(const std::vector<std::string>& args, const std::string& outputPath) {
        mOutput = outputPath;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int rc = posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) mPid = -1;
        return rc == 0;
    }

    void Signal(int sig) const {
        if (mPid > 0) ::kill(mPid, sig);
    }

    // The exit status, or nothing when it did not end in time.
    std::optional<int> Wait(std::chrono::milliseconds timeout) {
        if (mPid <= 0) return mStatus;
        int status = 0;
        const bool ended = WaitFor(
            [&] {
                const pid_t r = ::waitpid(mPid, &status, WNOHANG);
                return r == mPid || r < 0;
            },
            timeout);
        if (!ended) return std::nullopt;
        mPid = -1;
        mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return mStatus;
    }

    void Kill() {
        if (mPid <= 0) return;
        ::kill(mPid, SIGCONT);
        ::kill(mPid, SIGKILL);
        int status = 0;
        ::waitpid(mPid, &status, 0);
        mPid = -1;
    }

    bool Running() const { return mPid > 0; }
    std::string Output() const { return ReadFile(mOutput); }

    // CPU time the process has used so far, user and system, in seconds.
    double CpuSeconds() const {
        const std::string stat = ReadFile("/proc/" + std::to_string(mPid) + "/stat");
        const size_t end = stat.rfind(')');  // the command name may hold spaces
        if (mPid <= 0 || end == std::string::npos) return 0.0;
        std::istringstream fields(stat.substr(end + 2));
        std::string skip;
        for (int i = 3; i < 14; ++i) fields >> skip;  // state up to cmajflt
        double user = 0, system = 0;
        fields >> user >> system;
        return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

private:
    pid_t mPid = -1;
    std::optional<int> mStatus;
    std::string mOutput;
};

}  // namespace integrationtest
