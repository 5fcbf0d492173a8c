/*
 * Joins the process-wide TCP connection to the codec in both directions. Events of NetworkManager
 * go up to the static entry points of PBNetworkWrapper, and calls on the transport go down to the
 * static functions of NetworkManager. The object holds no state of its own: its address is the key
 * of its subscriptions, so its lifetime decides how long events are relayed.
 */
#include "net/tcp_transport.h"

#include "engine/core/log.h"
#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"

namespace net {

// NOTE: the connect and closed events come on the completion thread, maybe
// while the transport is being replaced; the relays touch no member.
TcpTransport::TcpTransport() {
    NetworkManager::mConnectedEvent.Add(this, [](bool ok) { PBNetworkWrapper::OnConnectResult(ok); });
    NetworkManager::mClosedEvent.Add(this, [] { PBNetworkWrapper::OnClosed(); });
    NetworkManager::mReceiveEvent.Add(
        this, [](const uint8_t* b, int begin, int len) { PBNetworkWrapper::OnNetworkRcv(b, begin, len); });
    NetworkManager::mStreamResetEvent.Add(this, [] { PBNetworkWrapper::OnStreamReset(); });
}

// Takes back the four subscriptions made in the constructor. One left behind would go on relaying,
// and the codec would hear that event twice once the next TCP transport subscribes.
TcpTransport::~TcpTransport() {
    NetworkManager::mConnectedEvent.Remove(this);
    NetworkManager::mClosedEvent.Remove(this);
    NetworkManager::mReceiveEvent.Remove(this);
    NetworkManager::mStreamResetEvent.Remove(this);
}

void TcpTransport::Connect(const std::string& strIP, int iPort) { NetworkManager::Connect(strIP, iPort); }

// Malformed texts are logged and skipped and the rest keep their order: of three texts with a bad
// second one, the first and third are passed on. If none parses, the connect is asked for with an
// empty list.
void TcpTransport::Connect(const std::vector<std::string>& address, int iPort) {
    std::vector<IPAddress> resolved;
    for (const std::string& text : address) {
        boost::system::error_code ec;
        const IPAddress a = boost::asio::ip::make_address(text, ec);
        if (ec) {
            engine::Log::Error("net", "Connect fail|not an address: '{}'", text);
            continue;
        }
        resolved.push_back(a);
    }
    NetworkManager::Connect(resolved, iPort);
}

bool TcpTransport::Send(const uint8_t* data, int iLen) { return NetworkManager::SendData(data, 0, iLen); }

void TcpTransport::Pump() { NetworkManager::RunNetwork(); }

void TcpTransport::Flush() { NetworkManager::ProcessSend(); }

void TcpTransport::Close() { NetworkManager::Close(); }

void TcpTransport::Abort(std::string_view reason) {
    // When NetworkManager answers false, the close is raised here instead, on the calling thread.
    if (!NetworkManager::Abort(reason)) PBNetworkWrapper::OnClosed();
}

bool TcpTransport::IsConnected() const {
    return NetworkManager::HasSocket() && NetworkManager::State() == enSocketState_Connected;
}

double TcpTransport::ReceiveLateness() const { return NetworkManager::DeliveryLateness(); }

std::unique_ptr<ITransport> MakeTcpTransport() { return std::make_unique<TcpTransport>(); }

}  // namespace net
