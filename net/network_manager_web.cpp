#include "net/network_manager.h"

// The page has no TCP: a browser opens no sockets of its own, only
// WebSockets (net/websocket_client_web.cpp). Here every connect fails at
// once with one log line, the server-list probe finds nothing, and the
// rest of the static interface stands idle, so the code above it needs no
// second shape.

#include <boost/asio/ip/address_v4.hpp>

#include "engine/core/log.h"

namespace net {

namespace {

constexpr std::string_view kTag = "Network";
constexpr std::string_view kNoTcp = "the page speaks WebSocket only (ws:// or wss://)";

struct State {
    // Never written: there is no connection to queue bytes for.
    CircleQueue sendQueue{2};
    CircleQueue receiveQueue{2};
};

State& S() {
    static State state;
    return state;
}

}  // namespace

bool NetworkManager::Resolve(const std::string& strHost, std::vector<IPAddress>& out) {
    out.clear();
    boost::system::error_code ec;
    const auto v4 = boost::asio::ip::make_address_v4(strHost, ec);
    if (!ec) {
        out.emplace_back(v4);
        return true;
    }
    engine::Log::Error(kTag, "Resolve fail|{}|{}", strHost, kNoTcp);
    return false;
}

void NetworkManager::Connect(const std::string& strIP, int iPort) {
    engine::Log::Error(kTag, "Connect fail|{}:{}|{}", strIP, iPort, kNoTcp);
}

void NetworkManager::Connect(const std::vector<IPAddress>&, int iPort) {
    engine::Log::Error(kTag, "Connect fail|port {}|{}", iPort, kNoTcp);
}

bool NetworkManager::SendData(const uint8_t*, int, int) {
    engine::Log::Error(kTag, "Send Fail|{}", kNoTcp);
    return false;
}

double NetworkManager::DeliveryLateness() { return 0.0; }
void NetworkManager::SetClock(Clock::time_point (*)()) {}
void NetworkManager::RunNetwork() {}
void NetworkManager::ProcessRcv() {}
void NetworkManager::ProcessSend() {}
bool NetworkManager::Abort(std::string_view) { return false; }
void NetworkManager::Close() {}

void NetworkManager::SelectFastAddress(const std::vector<std::string>&, int, std::chrono::milliseconds) {
    engine::Log::Error(kTag, "Select fail|{}", kNoTcp);
    std::lock_guard lock(mSelectEventLock);
    mSelectAddressEvent.Raise(std::vector<IPAddress>{});
    mSelectAddressEvent.Clear();
}

enSocketState NetworkManager::State() { return enSocketState_Begin; }
bool NetworkManager::HasSocket() { return false; }
bool NetworkManager::IsSending() { return false; }
CircleQueue& NetworkManager::SendQueue() { return S().sendQueue; }
CircleQueue& NetworkManager::ReceiveQueue() { return S().receiveQueue; }

void NetworkManager::Reset() {
    mConnectedEvent.Clear();
    mReceiveEvent.Clear();
    mClosedEvent.Clear();
    mStreamResetEvent.Clear();
    std::lock_guard selectLock(mSelectEventLock);
    mSelectAddressEvent.Clear();
}

}  // namespace net
