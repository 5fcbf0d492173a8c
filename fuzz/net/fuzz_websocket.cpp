// Feeds arbitrary WebSocket messages through the client's receive path as a
// live connection delivers them: queued on the current socket (where the
// platform client's message handler puts them), pumped by the per-frame
// RunNetwork into the codec, with closes and reconnects in between.
//
// Input layout: a sequence of records, each a control byte and a 2-byte
// big-endian length, then that many bytes (cut short at the end of the
// input). Control bits:
//   0x01  text rather than binary (the client reads both as bytes)
//   0x02  oversized: the message is kMaxMessageSize less 97 times the low
//         length byte, filled by repeating the record's bytes
//   0x04  with 0x02: one byte over kMaxMessageSize, which the platform
//         client refuses with an error instead of delivering
//   0x08  the server closes after this message
//   0x10  pump (one frame's RunNetwork) after this message
//   0x20  reconnect first when the connection is closed

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/url/parse.hpp>

#include "engine/core/log.h"
#include "fuzz/fuzz_quiet.h"
#include "net/pb_network_wrapper.h"
#include "net/websocket.h"
#include "net/websocket_manager.h"

namespace {

size_t gRaised = 0;
size_t gClosed = 0;
size_t gConnected = 0;
const char* const kUri = "ws://127.0.0.1:9/";

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzzsupport::SilenceLog();  // every bad frame logs a line; keep the run quiet
    net::PBNetworkWrapper::Init();
    std::string error;
    if (!net::PBNetworkWrapper::UseWebSocket(kUri, error)) __builtin_trap();
    net::PBNetworkWrapper::mRecvEvent.Add(&gRaised, [](const net::PBNetworkWrapper::MessagePtr& m) {
        // Touch what a subscriber would read.
        gRaised += static_cast<size_t>(m->icmd() & 1) + static_cast<size_t>(m->ByteSizeLong() & 1);
    });
    net::PBNetworkWrapper::mCloseEvent.Add(&gClosed, [] { ++gClosed; });
    net::PBNetworkWrapper::mConnectEvent.Add(&gConnected, [](bool ok) { gConnected += ok ? 1 : 0; });
}

// An open socket made current, as the connect routine leaves it, and the
// codec told of the new connection.
void Open() {
    auto socket = std::make_shared<net::WebSocket>(boost::urls::url(*boost::urls::parse_uri(kUri)));
    socket->m_IsConnected = true;
    net::WebSocketManager::mWebSocket = socket;
    net::PBNetworkWrapper::OnWebSocketConnectResult("");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    net::PBNetworkWrapper::CacheQueue().Clear();
    Open();

    size_t at = 0;
    while (at < size) {
        const uint8_t control = data[at++];
        size_t len = 0;
        uint8_t low = 0;
        if (at < size) len = static_cast<size_t>(data[at++]) << 8;
        if (at < size) {
            low = data[at++];
            len |= low;
        }
        len = std::min(len, size - at);
        const uint8_t* bytes = data + at;
        at += len;

        if (!net::WebSocketManager::mWebSocket) {
            if (!(control & 0x20)) continue;  // nothing arrives on a closed connection
            Open();
        }
        net::WebSocket& socket = *net::WebSocketManager::mWebSocket;
        if (!net::IsWebSocketError(socket.m_Error)) {
            std::vector<uint8_t> message;
            if (control & 0x02) {
                message.resize((control & 0x04) ? net::WebSocket::kMaxMessageSize + 1
                                                : net::WebSocket::kMaxMessageSize - 97u * low);
                for (size_t i = 0; i < message.size() && len > 0; ++i) message[i] = bytes[i % len];
            } else {
                message.assign(bytes, bytes + len);
            }
            if (message.size() > net::WebSocket::kMaxMessageSize) {
                socket.m_Error = "message too big";
            } else {
                socket.m_Messages.push_back({std::move(message), {}});
            }
            if (control & 0x08) socket.m_Error = (control & 0x01) ? "closed by the server" : "stream truncated";
        }
        if (control & 0x10) net::PBNetworkWrapper::RunNetwork();
    }
    net::PBNetworkWrapper::RunNetwork();
    net::WebSocketManager::mWebSocket.reset();
    return 0;
}
