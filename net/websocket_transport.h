#pragma once

// The frame stream over the WebSocket transport (WebSocketManager) to one
// ws:// or wss:// address, whatever host and port Connect is given: its
// events are relayed to the codec's WebSocket entry points while this
// transport exists.

#include <memory>
#include <string>

#include "net/transport.h"

namespace net {

class WebSocketTransport final : public ITransport {
public:
    // `uri` has been checked (PBNetworkWrapper::UseWebSocket).
    explicit WebSocketTransport(std::string uri);
    ~WebSocketTransport() override;
    WebSocketTransport(const WebSocketTransport&) = delete;
    WebSocketTransport& operator=(const WebSocketTransport&) = delete;

    void Connect(const std::string& strIP, int iPort) override;
    void Connect(const std::vector<std::string>& address, int iPort) override;
    bool Send(const uint8_t* data, int iLen) override;
    void Pump() override;
    // Every message is written as soon as it is sent.
    void Flush() override {}
    void Close() override;
    void Abort(std::string_view reason) override;
    bool IsConnected() const override;
    double ReceiveLateness() const override;

    const std::string& Uri() const { return mUri; }

private:
    void Connect();

    std::string mUri;
};

// The platform's WebSocket transport to `uri`.
std::unique_ptr<ITransport> MakeWebSocketTransport(const std::string& uri);

}  // namespace net
