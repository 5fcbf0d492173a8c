#pragma once

// The frame stream over the process-wide TCP connection (NetworkManager):
// its events are relayed to the codec's entry points while this transport
// exists.

#include <memory>

#include "net/transport.h"

namespace net {

class TcpTransport final : public ITransport {
public:
    TcpTransport();
    ~TcpTransport() override;
    TcpTransport(const TcpTransport&) = delete;
    TcpTransport& operator=(const TcpTransport&) = delete;

    void Connect(const std::string& strIP, int iPort) override;
    void Connect(const std::vector<std::string>& address, int iPort) override;
    bool Send(const uint8_t* data, int iLen) override;
    void Pump() override;
    void Flush() override;
    void Close() override;
    void Abort(std::string_view reason) override;
    bool IsConnected() const override;
    double ReceiveLateness() const override;
};

// The transport the codec uses unless one is chosen: TCP here.
std::unique_ptr<ITransport> MakeTcpTransport();

}  // namespace net
