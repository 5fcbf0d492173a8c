#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/core/log.h"
#include "loopback_server.h"
#include "net/network_manager.h"
#include "net/probe_hosts.h"
#include "net_fixture.h"

namespace nettest {

using engine::Log;
using net::IPAddress;
using net::NetworkManager;
using nettest::LoopbackServer;
using nettest::PumpUntil;

namespace {

constexpr std::chrono::milliseconds kShortLimit{100};

class Probe : public nettest::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        NetworkManager::mSelectAddressEvent.Add(this, [this](const std::vector<IPAddress>& a) {
            std::lock_guard lock(mutex);
            reports.push_back(a);
        });
    }
    size_t Reports() {
        std::lock_guard lock(mutex);
        return reports.size();
    }
    bool WaitReport(int timeoutMs = 3000) {
        return PumpUntil([this] { return Reports() > 0; }, [] {}, timeoutMs);
    }
    // Raising and clearing are one step under the lock: once it is free the
    // event has no subscriber left, so no later candidate can report.
    static bool EventCleared() {
        std::lock_guard lock(NetworkManager::mSelectEventLock);
        return NetworkManager::mSelectAddressEvent.Empty();
    }
    std::mutex mutex;
    std::vector<std::vector<IPAddress>> reports;
};

TEST_F(Probe, EmptyListReportsNoAddressAtOnce) {
    NetworkManager::SelectFastAddress({}, 1000);
    ASSERT_EQ(Reports(), 1u);
    EXPECT_TRUE(reports[0].empty());
    EXPECT_TRUE(NetworkManager::mSelectAddressEvent.Empty());
}

// Both candidates listen on the same port; the one that accepts first wins,
// exactly one is reported, and every probe socket is closed again.
TEST_F(Probe, FirstAcceptingCandidateIsReportedOnce) {
    LoopbackServer server;
    NetworkManager::SelectFastAddress({"127.0.0.2", "127.0.0.1"}, server.Port());
    ASSERT_TRUE(WaitReport());
    ASSERT_TRUE(EventCleared());
    ASSERT_EQ(Reports(), 1u);
    ASSERT_EQ(reports[0].size(), 1u);
    EXPECT_EQ(reports[0][0].to_string(), "127.0.0.1");
    auto peer = server.Accept();
    ASSERT_TRUE(peer.Valid());
    EXPECT_TRUE(peer.SeesClose());
    EXPECT_EQ(peer.Read(1, 50).size(), 0u);  // nothing is ever sent on a probe
}

TEST_F(Probe, TwoReachableCandidatesReportOnlyOne) {
    LoopbackServer a, b;
    NetworkManager::SelectFastAddress({"127.0.0.1", "127.0.0.1"}, a.Port());
    ASSERT_TRUE(WaitReport());
    ASSERT_TRUE(EventCleared());
    EXPECT_EQ(Reports(), 1u);
    for (int i = 0; i < 2; ++i) {
        auto peer = a.Accept();
        ASSERT_TRUE(peer.Valid());
        EXPECT_TRUE(peer.SeesClose());
    }
}

// A name of several addresses: the candidate tries them in turn, so a
// first address that refuses does not lose it the race.
TEST_F(Probe, ACandidateTriesEachOfItsAddresses) {
    LoopbackServer server;
    const IPAddress refuses = boost::asio::ip::make_address_v4("127.0.0.2");
    const IPAddress accepts = boost::asio::ip::make_address_v4("127.0.0.1");
    // 127.0.0.2 has nothing on the server's port: it refuses.
    net::SetProbeHosts({{"game.test", {refuses, accepts}}});
    NetworkManager::SelectFastAddress({"game.test"}, server.Port());
    const bool reported = WaitReport();
    net::SetProbeHosts({});
    ASSERT_TRUE(reported);
    ASSERT_EQ(Reports(), 1u);
    EXPECT_EQ(reports[0], (std::vector<IPAddress>{refuses, accepts})) << "the candidate, with all its addresses";
    EXPECT_TRUE(server.Accept().Valid()) << "reached by its second address";
}

TEST_F(Probe, AllRefusingReportsNoAddress) {
    const int port = nettest::RefusingPort();
    NetworkManager::SelectFastAddress({"127.0.0.1", "127.0.0.2"}, port);
    ASSERT_TRUE(WaitReport());
    EXPECT_TRUE(reports[0].empty());
}

// The names that do not resolve here are IPv6 addresses: a probe looks up
// IPv4 addresses only, and the lookup fails without asking a name server,
// so no test waits on one (an unanswered query takes seconds to give up).
std::string Unresolvable(int i) { return "2001:db8::" + std::to_string(i + 1); }

TEST_F(Probe, UnresolvedCandidateIsSkipped) {
    Log::Capture cap;
    LoopbackServer server;
    NetworkManager::SelectFastAddress({Unresolvable(0), "127.0.0.1"}, server.Port());
    ASSERT_TRUE(WaitReport());
    ASSERT_EQ(reports[0].size(), 1u);
    EXPECT_TRUE(cap.Contains("Resolve fail|" + Unresolvable(0)));
}

// Names are looked up away from the caller: a long list that resolves to
// nothing reports no address from the completion thread.
TEST_F(Probe, NamesAreResolvedOffTheCallersThread) {
    Log::Capture cap;
    std::atomic<std::thread::id> reportedOn{};
    NetworkManager::mSelectAddressEvent.Add(
        &reportedOn, [&](const std::vector<IPAddress>&) { reportedOn = std::this_thread::get_id(); });
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) names.push_back(Unresolvable(i));
    NetworkManager::SelectFastAddress(names, 1000, kShortLimit);
    ASSERT_TRUE(WaitReport());
    EXPECT_TRUE(reports[0].empty());
    EXPECT_NE(reportedOn.load(), std::this_thread::get_id());
}

// A listener whose accept backlog is full drops new connection requests, so
// a connect to it hangs until the probe's time limit (a short one here: the
// limit is the probe's own timer, whatever its length).
TEST_F(Probe, SilentCandidatesTimeOut) {
    LoopbackServer server(0);
    std::vector<nettest::Peer> fillers;
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(server.Port()));
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        fillers.emplace_back(fd);
    }
    // The first takes the backlog's one place; the rest hang as the probe will.
    ASSERT_TRUE(nettest::WaitFor(fillers[0].Fd(), POLLOUT, 5000));
    const auto start = std::chrono::steady_clock::now();
    NetworkManager::SelectFastAddress({"127.0.0.1"}, server.Port(), kShortLimit);
    ASSERT_TRUE(WaitReport());
    const auto took = std::chrono::steady_clock::now() - start;
    if (!reports[0].empty()) {
        GTEST_SKIP() << "this kernel accepted the connect; no silent candidate to test with";
    }
    EXPECT_GE(took, kShortLimit);
}

}  // namespace

}  // namespace nettest
