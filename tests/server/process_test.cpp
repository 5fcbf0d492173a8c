// The executable: its ready line, its command line and a clean stop on signals.

#include "test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificate.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace servertest {

using namespace server;

namespace {

using namespace std::chrono_literals;

// Owns one child process and the read end of a pipe that carries both its stdout and its stderr. A
// test that fails early leaves no server behind, because the destructor kills and reaps whatever
// Wait has not.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> args) {
        // Not args.insert(begin()): g++ 12 sees a false bounds fault in it.
        std::vector<std::string> command{TB_SERVER_EXE};
        command.insert(command.end(), args.begin(), args.end());
        // The full command is moved into args before any pointer is taken: argv points into these
        // strings, so the vector must not grow or change until the spawn is done.
        args = std::move(command);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        // posix_spawn finds the end of the arguments by this null.
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        // The child has no use for the read end. These actions run in the child, in the order they
        // were added.
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&mPid, TB_SERVER_EXE, &actions, nullptr, argv.data(), environ) != 0) {
            throw std::runtime_error("spawn");
        }
        posix_spawn_file_actions_destroy(&actions);
        // The parent's copy of the write end has to go: while it is open, read would never report
        // end of file after the child exits, and ReadUntil would sit out its whole timeout.
        close(out[1]);
        mOut = out[0];
    }
    ~ServerProcess() {
        // Wait sets mPid to -1 once the child is reaped. The check matters because kill with -1
        // signals every process the user may signal.
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        close(mOut);
    }
    // Output until `text` appears, the process ends or the time is up.
    std::string ReadUntil(const std::string& text, std::chrono::milliseconds timeout) {
        // One deadline covers all the reads, so a child that keeps printing cannot stretch the
        // timeout.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // The search runs over everything read so far, earlier calls included, so text split
        // between two reads is still found and text already seen returns at once.
        while (mText.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{mOut, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buf[512];
            const ssize_t n = read(mOut, buf, sizeof buf);
            // Zero is end of file: the child's side of the pipe is closed.
            if (n <= 0) break;
            mText.append(buf, static_cast<size_t>(n));
        }
        return mText;
    }
    // Exit status, or -1 when it did not end in time.
    int Wait(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(mPid, &status, WNOHANG) == mPid) {
                // A reaped pid may be reused by the system, so the destructor must not signal it.
                mPid = -1;
                // Death by a signal is reported the way shells do it: an unhandled SIGTERM, 15,
                // gives 143, which no test takes for a clean 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    void Signal(int sig) { kill(mPid, sig); }

private:
    pid_t mPid = -1;
    int mOut = -1;
    std::string mText;
};

uint16_t ListeningPort(const std::string& output) {
    const std::string prefix = "listening on 127.0.0.1:";
    const size_t at = output.find(prefix);
    if (at == std::string::npos) return 0;
    return static_cast<uint16_t>(std::stoi(output.substr(at + prefix.size())));
}

TEST(Process, ServesOnAFreePortAndStopsCleanlyOnSignals) {
    for (int sig : {SIGINT, SIGTERM}) {
        ServerProcess server({"--port", "0", "--bots", "2", "--log-level", "warning"});
        const uint16_t port = ListeningPort(server.ReadUntil("\n", 10s));
        ASSERT_NE(port, 0);
        TestClient client(port);
        GSProto::CSMessage join = Join("proc");
        ASSERT_TRUE(client.Send(join));
        auto reply = client.WaitForCmd(GSProto::CMD_FAST_JOINGAME, 5s);
        ASSERT_TRUE(reply);
        // With two bots asked for, the joining player finds one other tank.
        EXPECT_EQ(reply->scfastjoingame().otherplayerlist_size(), 1);
        server.Signal(sig);
        // Zero shows that the signal was handled; SIGINT left to its default action would give
        // 130.
        EXPECT_EQ(server.Wait(10s), 0) << sig;
        EXPECT_TRUE(client.WaitClosed(5s));
    }
}

TEST(Process, PrintsTheWebSocketListenerOnALineOfItsOwn) {
    ServerProcess server({"--port", "0", "--ws-port", "0", "--log-level", "warning"});
    const std::string out = server.ReadUntil("ws://", 10s);
    const std::string prefix = "\nlistening on ws://127.0.0.1:";
    const size_t at = out.find(prefix);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_GT(std::stoi(out.substr(at + prefix.size())), 0);
    EXPECT_NE(ListeningPort(out), 0);
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(10s), 0);
}

TEST(Process, CommandLineErrorsAndHelp) {
    // A certificate with the key of another one, in a folder of this run's
    // own: runs from other build trees share the temp folder.
    const testsupport::TempDir dir("tb-process");
    const std::string cert = (dir.Path() / "cert.pem").string();
    const std::string otherKey = (dir.Path() / "other-key.pem").string();
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before a server reads them. The two calls make separate pairs, hence a key that
    // does not fit the certificate.
    std::ofstream(cert) << testsupport::MakeSelfSignedCertificate("localhost", "DNS:localhost").certPem;
    std::ofstream(otherKey) << testsupport::MakeSelfSignedCertificate("localhost", "DNS:localhost").keyPem;
    // In the cases below, status 2 goes with a rejected command line and 1 with a start that fails
    // on what the options name, such as an arena file or a key.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, "--latency-ms"},
        {{"--version"}, 0, "0.1.1"},
        {{"--bots", "11"}, 2, "bots"},
        {{"--bot-skill", "expert"}, 2, "bot-skill"},
        {{"--match-seconds", "-1"}, 2, "match-seconds"},
        {{"--no-such-option"}, 2, "no-such-option"},
        {{"--port", "0", "--arena", "/nonexistent.txt"}, 1, "bad arena"},
        {{"--port", "0", "--host", "not-an-address"}, 1, "not an IP address"},
        {{"--port", "0", "--log-level", "loud"}, 2, "unknown log level"},
        {{"--help"}, 0, "--ws-port"},
        {{"--write-ticks", "26"}, 2, "--write-ticks: must be from 0 to 25, got 26"},
        {{"--port", "0", "--tls-cert", cert, "--tls-key", otherKey}, 2, "requires --ws-port"},
        {{"--port", "0", "--ws-port", "0", "--tls-cert", cert}, 2, "requires --tls-key"},
        {{"--port", "0", "--ws-port", "0", "--tls-cert", cert, "--tls-key", otherKey}, 1, "key values mismatch"},
        {{"--port", "0", "--ws-port", "0", "--tls-cert", otherKey, "--tls-key", otherKey}, 1, "certificate"},
    };
    for (const Case& c : cases) {
        ServerProcess server(c.args);
        // None of the expected output holds this control character, so the read goes on to end of
        // file.
        const std::string out = server.ReadUntil("\x04", 10s);  // until it ends
        EXPECT_EQ(server.Wait(10s), c.status) << c.args[0];
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace servertest
