/*
 * Relays between the static WebSocketManager and the codec in PBNetworkWrapper. The constructor
 * subscribes to the manager's connect, receive and error events and the destructor takes the
 * handlers off again, while sending, pumping and closing go straight to the manager. The socket
 * lives in the manager's statics, so this object holds just the address.
 */
#include "net/websocket_transport.h"

#include <exception>

#include "engine/core/log.h"
#include "net/pb_network_wrapper.h"
#include "net/websocket_manager.h"

namespace net {

namespace {
constexpr std::string_view kTag = "net";
}  // namespace

WebSocketTransport::WebSocketTransport(std::string uri) : mUri(std::move(uri)) {
    // `this` serves only as the key for Remove; the lambdas capture nothing.
    WebSocketManager::mConnectEvent.Add(this, [](const std::string& r) { PBNetworkWrapper::OnWebSocketConnectResult(r); });
    WebSocketManager::mRecvEvent.Add(this, [](std::span<const uint8_t> b) { PBNetworkWrapper::OnWebSocketRcvMsg(b); });
    WebSocketManager::mErrorEvent.Add(this, [](const std::string& e) { PBNetworkWrapper::OnWebSocketError(e); });
}

WebSocketTransport::~WebSocketTransport() {
    // Handlers come off before Close, so nothing it raises reaches the codec through this object.
    WebSocketManager::mConnectEvent.Remove(this);
    WebSocketManager::mRecvEvent.Remove(this);
    WebSocketManager::mErrorEvent.Remove(this);
    WebSocketManager::Close();
}

void WebSocketTransport::Connect() {
    try {
        WebSocketManager::Connect(mUri);
    } catch (const std::exception& e) {
        engine::Log::Error(kTag, "WebSocket connect fail|{}", e.what());
        // A thrown failure takes the same path as a connect event, with the exception's text as
        // the result.
        PBNetworkWrapper::OnWebSocketConnectResult(e.what());
    }
}

void WebSocketTransport::Connect(const std::string& /*strIP*/, int /*iPort*/) { Connect(); }

void WebSocketTransport::Connect(const std::vector<std::string>& /*address*/, int /*iPort*/) { Connect(); }

bool WebSocketTransport::Send(const uint8_t* data, int iLen) {
    // Copies the bytes, so the caller may reuse its buffer; iLen must not be negative.
    WebSocketManager::SendData(std::vector<uint8_t>(data, data + iLen));
    return true;
}

void WebSocketTransport::Pump() { WebSocketManager::RunWebSocket(); }

void WebSocketTransport::Close() { WebSocketManager::Close(); }

void WebSocketTransport::Abort(std::string_view reason) {
    engine::Log::Warning(kTag, "Close fail|{}", reason);
    WebSocketManager::Close();
    PBNetworkWrapper::OnWebSocketError(std::string(reason));
}

bool WebSocketTransport::IsConnected() const {
    const std::shared_ptr<WebSocket>& socket = WebSocketManager::mWebSocket;
    return socket && socket->IsConnected() && !IsWebSocketError(socket->error());
}

double WebSocketTransport::ReceiveLateness() const { return WebSocketManager::DeliveryLateness(); }

std::unique_ptr<ITransport> MakeWebSocketTransport(const std::string& uri) {
    return std::make_unique<WebSocketTransport>(uri);
}

}  // namespace net
