#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <chrono>
#include <memory>

#include "loopback_server.h"
#include "net/io_service.h"
#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"

namespace nettest {

// Returns once the io thread has run every handler queued before the call,
// and what those queued in turn: anything the transport was going to raise
// by then has been raised. False when the io thread is stuck.
inline bool DrainIoThread(int rounds = 3) {
    for (int i = 0; i < rounds; ++i) {
        auto ran = std::make_shared<std::atomic<bool>>(false);
        boost::asio::post(net::IoService::Instance().Context(), [ran] { *ran = true; });
        if (!PumpUntil([&] { return ran->load(); }, [] {})) return false;
    }
    return true;
}

// A transport clock that stands still until the test moves it.
class FakeClock {
public:
    FakeClock() {
        sNow = net::NetworkManager::Clock::now().time_since_epoch().count();
        net::NetworkManager::SetClock(&Now);
    }
    ~FakeClock() { net::NetworkManager::SetClock(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void Advance(std::chrono::nanoseconds d) {
        sNow += std::chrono::duration_cast<net::NetworkManager::Clock::duration>(d).count();
    }

private:
    static net::NetworkManager::Clock::time_point Now() {
        return net::NetworkManager::Clock::time_point(net::NetworkManager::Clock::duration(sNow.load()));
    }
    static inline std::atomic<net::NetworkManager::Clock::rep> sNow{0};
};

// Every test starts with a stopped transport, empty queues and no subscribers.
class NetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        net::NetworkManager::Reset();
        net::PBNetworkWrapper::Reset();
    }
    void TearDown() override {
        net::PBNetworkWrapper::Reset();
        net::NetworkManager::Reset();
    }
};

}  // namespace nettest
