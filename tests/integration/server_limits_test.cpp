// The development server run out of descriptors: it must back off and keep
// its log short instead of spinning on failed accepts.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "process.h"
#include "tests/support/temp_dir.h"

namespace integrationtest {
namespace {

using namespace std::chrono_literals;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Each door in turn: the TCP one and the WebSocket one.
TEST(ServerLimits, OutOfDescriptorsTheServerBacksOffAndLogsOnceASecond) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer runtime needs descriptors of its own (its memory checks
    // open a pipe), so a server out of them fails inside the runtime first.
    GTEST_SKIP() << "not observable under the sanitizers";
#endif
    struct Door {
        const char* name;
        const char* listening;  // the port's line
        const char* failed;     // the failure's line
    };
    for (const Door door : {Door{"tcp", "listening on 127\\.0\\.0\\.1:([0-9]+)", "] accept failed"},
                            Door{"ws", "listening on ws://127\\.0\\.0\\.1:([0-9]+)", "WebSocket accept failed"}}) {
        SCOPED_TRACE(door.name);
        const testsupport::TempDir dir("tb-limits");
        const std::string out = (dir.Path() / "server.out").string();
        Process server;
        // 40 descriptors, and no connection limit of its own below that.
        ASSERT_TRUE(server.Start({"/usr/bin/prlimit", "--nofile=40", TB_SERVER_EXE, "--port", "0", "--ws-port", "0",
                                  "--bots", "0", "--max-connections", "1000"},
                                 out));
        std::smatch m;
        std::string text;
        ASSERT_TRUE(WaitFor(
            [&] {
                text = ReadFile(out);
                return std::regex_search(text, m, std::regex(door.listening));
            },
            10s))
            << text;
        const int port = std::stoi(m[1]);

        std::vector<int> sockets;
        for (int i = 0; i < 80; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(port));
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) sockets.push_back(fd);
            else ::close(fd);
        }
        // The second line comes a second after the first; a spinning accept
        // would have written thousands by then, and kept a core busy.
        ASSERT_TRUE(WaitFor([&] { return Count(ReadFile(out), door.failed) >= 1; }, 10s));
        const double cpuBefore = server.CpuSeconds();
        ASSERT_TRUE(WaitFor([&] { return Count(ReadFile(out), door.failed) >= 2; }, 10s));
        const double cpu = server.CpuSeconds() - cpuBefore;
        text = ReadFile(out);
        EXPECT_LE(Count(text, door.failed), 5u) << text.substr(0, 2000);
        EXPECT_LT(cpu, 0.3) << "CPU seconds between the first two lines";
        for (int fd : sockets) ::close(fd);
        server.Kill();
    }
}

}  // namespace
}  // namespace integrationtest
