// Feeds arbitrary WebSocket messages through the client's receive path as a
// live connection delivers them: queued on the current socket (where the
// platform client's message handler puts them) while its receive window
// has room, pumped by the per-frame RunNetwork into the codec, with closes
// and reconnects in between. Traps when a pump hands on more than a frame's
// share, or hands on anything but the queued bytes in order.
//
// Input layout: a sequence of records, each a control byte and a 2-byte
// big-endian length (3 bytes with 0x40), then that many bytes (cut short at
// the end of the input). Control bits:
//   0x01  text rather than binary (the client reads both as bytes)
//   0x02  large: the record's bytes repeated to kMaxMessageSize halved as
//         often as the low length byte's three low bits say, less its
//         upper five bits (the first of an input; later ones are plain)
//   0x04  with 0x02: over kMaxMessageSize, which the platform client
//         refuses with an error instead of delivering
//   0x08  the server closes after this message
//   0x10  pump (one frame's RunNetwork) after this message
//   0x20  reconnect first when the connection is closed
//   0x40  the length has a third byte: messages up to the decoder's limit
//         and past it (refused as with 0x04)

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <boost/url/parse.hpp>

#include "engine/core/log.h"
#include "fuzz/fuzz_quiet.h"
#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"
#include "net/websocket.h"
#include "net/websocket_manager.h"

namespace {

size_t gRaised = 0;
size_t gClosed = 0;
size_t gConnected = 0;
const char* const kUri = "ws://127.0.0.1:9/";

// What the current socket was given, and how much of it the pump has
// handed on so far.
std::vector<uint8_t> gQueued;
size_t gHanded = 0;
size_t gPumpHanded = 0;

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
    // After the codec: sees each run as it was handed on.
    net::WebSocketManager::mRecvEvent.Add(&gHanded, [](std::span<const uint8_t> run) {
        if (run.empty()) return;
        if (gHanded + run.size() > gQueued.size() ||
            std::memcmp(run.data(), gQueued.data() + gHanded, run.size()) != 0) {
            __builtin_trap();
        }
        gHanded += run.size();
        gPumpHanded += run.size();
    });
}

// An open socket made current, as the connect routine leaves it, and the
// codec told of the new connection.
void Open() {
    auto socket = std::make_shared<net::WebSocket>(boost::urls::url(*boost::urls::parse_uri(kUri)));
    socket->m_IsConnected = true;
    net::WebSocketManager::mWebSocket = socket;
    gQueued.clear();
    gHanded = 0;
    net::PBNetworkWrapper::OnWebSocketConnectResult("");
}

// Pumps are bounded per input: each hands on up to a frame's share, and
// an input that would take more frames is cut short, as by a disconnect.
constexpr int kMaxPumps = 8;
int gPumps = 0;

void Pump() {
    if (gPumps++ >= kMaxPumps) return;
    gPumpHanded = 0;
    net::PBNetworkWrapper::RunNetwork();
    if (gPumpHanded > static_cast<size_t>(net::NetworkManager::kMaxPumpBytes)) __builtin_trap();
    if (gHanded > (1u << 20)) {
        gQueued.erase(gQueued.begin(), gQueued.begin() + static_cast<std::ptrdiff_t>(gHanded));
        gHanded = 0;
    }
}

// Bytes queued on the socket and not yet handed on.
size_t Held() { return gQueued.size() - gHanded; }

void Fill(std::vector<uint8_t>& message, const uint8_t* bytes, size_t len) {
    if (len == 0) return;
    const size_t first = std::min(len, message.size());
    std::memcpy(message.data(), bytes, first);
    for (size_t have = first; have < message.size(); have *= 2) {
        std::memcpy(message.data() + have, message.data(), std::min(have, message.size() - have));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    Open();

    // One costs many frames' pumps to drain, and shows all that more would.
    int oversized = 1;
    gPumps = 0;
    size_t at = 0;
    while (at < size) {
        const uint8_t control = data[at++];
        size_t len = 0;
        uint8_t low = 0;
        for (int i = (control & 0x40) ? 3 : 2; i > 0 && at < size; --i) {
            low = data[at++];
            len = (len << 8) | low;
        }
        len = std::min(len, size - at);
        const uint8_t* bytes = data + at;
        at += len;

        if (!net::WebSocketManager::mWebSocket) {
            if (!(control & 0x20)) continue;  // nothing arrives on a closed connection
            Open();
        }
        const std::shared_ptr<net::WebSocket> socket = net::WebSocketManager::mWebSocket;
        if (!net::IsWebSocketError(socket->m_Error)) {
            std::vector<uint8_t> message;
            bool tooBig = false;  // refused before it is read whole: never built
            if ((control & 0x02) && oversized-- > 0) {
                tooBig = (control & 0x04) != 0;
                if (!tooBig) {
                    message.resize((net::WebSocket::kMaxMessageSize >> (low & 7)) - (low >> 3));
                    Fill(message, bytes, len);
                }
            } else {
                message.assign(bytes, bytes + len);
            }
            if (tooBig || message.size() > net::WebSocket::kMaxMessageSize) {
                socket->m_Error = "message too big";
            } else {
                // The platform client reads no further while what is held
                // and one more message would pass the window's cap.
                constexpr size_t kReadBelow = net::WebSocket::kMaxHeldBytes - net::WebSocket::kMaxMessageSize;
                while (gPumps < kMaxPumps && Held() > kReadBelow && net::WebSocketManager::mWebSocket == socket) Pump();
                if (net::WebSocketManager::mWebSocket != socket || Held() > kReadBelow) continue;
                gQueued.insert(gQueued.end(), message.begin(), message.end());
                socket->m_Messages.push_back({std::move(message), {}});
            }
            if (control & 0x08) socket->m_Error = (control & 0x01) ? "closed by the server" : "stream truncated";
        }
        if (control & 0x10) Pump();
    }
    // What is queued drains over a few frames; a pump that hands on nothing
    // more has nothing left to give.
    while (gPumps < kMaxPumps && net::WebSocketManager::mWebSocket) {
        Pump();
        if (gPumpHanded == 0) break;
    }
    net::WebSocketManager::mWebSocket.reset();
    return 0;
}
