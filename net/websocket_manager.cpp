#include "net/websocket_manager.h"

#include <algorithm>
#include <boost/url/parse.hpp>
#include <chrono>
#include <span>
#include <stdexcept>

#include "engine/core/log.h"
#include "framework/deferred_runner.h"
#include "net/network_manager.h"
#include "net/transport_clock.h"

namespace net {

namespace {

constexpr std::string_view kTag = "net";

double gDeliveryLateness = 0.0;  // main thread
bool gDelivering = false;        // main thread: mRecvEvent is being raised

// One frame's share, as the TCP connection's pump hands on: a flood must not
// take the frame, the rest waits in order.
constexpr size_t kMaxPumpBytes = NetworkManager::kMaxPumpBytes;
constexpr auto kMaxPumpTime = NetworkManager::kMaxPumpTime;
constexpr size_t kRunBytes = NetworkManager::kChunkSize;

engine::Routine ManagerConnectRoutine(std::shared_ptr<WebSocket> socket) {
    engine::RoutineHandle inner = framework::DeferredRunner::StartDeferred(socket->Connect());
    co_yield inner;
    // A later Connect replaced this socket: that one reports, this one not.
    if (!WebSocketManager::mWebSocket || WebSocketManager::mWebSocket != socket) co_return;
    const std::string result = socket->error().value_or("");
    if (IsWebSocketError(socket->error())) {
        engine::Log::Error(kTag, "WebSocket connect fail|{}", result);
        socket->Close();
        WebSocketManager::mWebSocket.reset();
    } else {
        engine::Log::Info(kTag, "WebSocket connected to {}", engine::UrlForLog(socket->mUrl.buffer()));
    }
    if (!WebSocketManager::mConnectEvent.Empty()) WebSocketManager::mConnectEvent.Raise(result);
}

// Closes the current socket and tells the subscribers why.
void Fail(const std::shared_ptr<WebSocket>& socket) {
    const std::string text = *socket->error();
    engine::Log::Error(kTag, "WebSocket closed|{}", engine::PeerText(text));
    socket->Close();
    if (WebSocketManager::mWebSocket == socket) WebSocketManager::mWebSocket.reset();
    if (!WebSocketManager::mErrorEvent.Empty()) WebSocketManager::mErrorEvent.Raise(text);
}

}  // namespace

void WebSocketManager::Connect(const std::string& strUri) {
    auto parsed = boost::urls::parse_uri(strUri);
    if (!parsed) throw std::invalid_argument("Invalid URI: " + engine::UrlForLog(strUri));
    auto socket = std::make_shared<WebSocket>(boost::urls::url(*parsed));
    // NOTE: the socket it replaces is not closed; its routine ends silently.
    mWebSocket = socket;
    framework::DeferredRunner::StartDeferred(ManagerConnectRoutine(socket));
}

void WebSocketManager::SendData(std::vector<uint8_t> data) {
    const std::shared_ptr<WebSocket> socket = mWebSocket;
    if (!socket) {
        engine::Log::Debug(kTag, "WebSocket send without a socket: {} bytes dropped", data.size());
        return;
    }
    if (!IsWebSocketError(socket->error())) {
        socket->Send(std::move(data));
        return;
    }
    if (socket->IsConnected()) Fail(socket);
}

void WebSocketManager::RunWebSocket() {
    const std::shared_ptr<WebSocket> socket = mWebSocket;
    if (!socket || !socket->IsConnected()) return;
    // A pump from inside a subscriber would hand the same run out again;
    // the outer pump goes on in order.
    if (gDelivering) return;
    // Messages that came before a close are delivered before it: the last
    // thing a server says before it hangs up is not lost.
    std::chrono::steady_clock::time_point start{};
    size_t delivered = 0;
    while (!socket->m_Messages.empty()) {
        if (delivered >= kMaxPumpBytes || (delivered > 0 && TransportClock::Now() - start >= kMaxPumpTime)) return;
        std::chrono::steady_clock::time_point arrived{};
        const std::span<const uint8_t> run = socket->PeekRun(std::min(kRunBytes, kMaxPumpBytes - delivered), arrived);
        const auto now = TransportClock::Now();
        if (delivered == 0) start = now;
        delivered += run.size();
        if (arrived != std::chrono::steady_clock::time_point{}) {
            gDeliveryLateness = std::max(0.0, std::chrono::duration<double>(now - arrived).count());
        }
        // Taken once the subscribers are done with them, however they end.
        struct Taken {
            WebSocket& socket;
            size_t n;
            ~Taken() {
                gDelivering = false;
                gDeliveryLateness = 0.0;
                socket.TakeRun(n);
            }
        };
        {
            gDelivering = true;
            const Taken taken{*socket, run.size()};
            try {
                mRecvEvent.Raise(run);
            } catch (const std::exception& e) {
                engine::Log::Error(kTag, "WebSocket receive subscriber failed: {}", e.what());
            }
        }
        // A subscriber dropped or replaced the socket: the rest is not ours.
        if (mWebSocket != socket) return;
    }
    if (IsWebSocketError(socket->error())) Fail(socket);
}

void WebSocketManager::Close() {
    if (std::shared_ptr<WebSocket> socket = std::move(mWebSocket)) socket->Close();
    mWebSocket.reset();
}

double WebSocketManager::DeliveryLateness() { return gDeliveryLateness; }

void WebSocketManager::Reset() {
    Close();
    mConnectEvent.Clear();
    mRecvEvent.Clear();
    mErrorEvent.Clear();
}

}  // namespace net
