#include "net/websocket_manager.h"

#include <algorithm>
#include <boost/url/parse.hpp>
#include <chrono>
#include <stdexcept>

#include "engine/core/log.h"
#include "framework/deferred_runner.h"
#include "net/transport_clock.h"

namespace net {

namespace {

constexpr std::string_view kTag = "net";

double gDeliveryLateness = 0.0;  // main thread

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
        engine::Log::Info(kTag, "WebSocket connected to {}", socket->mUrl.buffer());
    }
    if (!WebSocketManager::mConnectEvent.Empty()) WebSocketManager::mConnectEvent.Raise(result);
}

// Closes the current socket and tells the subscribers why.
void Fail(const std::shared_ptr<WebSocket>& socket) {
    const std::string text = *socket->error();
    engine::Log::Error(kTag, "WebSocket closed|{}", text);
    socket->Close();
    if (WebSocketManager::mWebSocket == socket) WebSocketManager::mWebSocket.reset();
    if (!WebSocketManager::mErrorEvent.Empty()) WebSocketManager::mErrorEvent.Raise(text);
}

}  // namespace

void WebSocketManager::Connect(const std::string& strUri) {
    auto parsed = boost::urls::parse_uri(strUri);
    if (!parsed) throw std::invalid_argument("Invalid URI: " + strUri);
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
    // Messages that came before a close are delivered before it: the last
    // thing a server says before it hangs up is not lost.
    while (std::optional<WebSocket::Message> message = socket->RecvMessage()) {
        if (message->arrived != std::chrono::steady_clock::time_point{}) {
            gDeliveryLateness =
                std::max(0.0, std::chrono::duration<double>(TransportClock::Now() - message->arrived).count());
        }
        try {
            mRecvEvent.Raise(message->bytes);
        } catch (const std::exception& e) {
            engine::Log::Error(kTag, "WebSocket receive subscriber failed: {}", e.what());
        }
        gDeliveryLateness = 0.0;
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
