// Real WebSocket frames from a scripted server through the client's io
// thread into the codec: the server side of one live connection (made
// again whenever it ends) writes the frames an input describes, the client
// reads them on its completion thread as in the game, and the main thread
// runs frames of the engine and the network pump until the client has
// answered a closing ping. Traps when a pump hands on more than a frame's
// share, when the client holds more received bytes than its window allows,
// when what reaches the codec is not the server's messages in order, and
// when a live client stops reading.
//
// Input layout: a sequence of records, each a control byte and a 2-byte
// big-endian length (3 bytes with 0x20), then that many bytes (cut short at
// the end of the input). The control byte's low three bits say what the
// server does with the record's bytes:
//   0  a binary message of the codec's frames: the first byte (n) cuts the
//      rest into payloads of n + 1 bytes, each behind its length
//   1  a binary message of the bytes as they are    2  a text message
//   3  a ping    4  a pong (both of the first 125 bytes)
//   5  nothing is written: the client runs (low length byte & 15) + 1 frames
//   6  a close, the bytes its code and reason
//   7  what no server may send, by bits 0xC0: 00 a continuation with no
//      message, 40 the bytes written as they are (the client's parser makes
//      of them what it will), 80 a masked and C0 an RSV1 binary message
// A close and anything of kind 7 end the connection. Other bits:
//   0x08  a message goes in 2 + (first byte % 63) fragments
//   0x10  written 16 times
//   0x20  the length has a third byte: payloads up to the client's limit
//   0x40  (kinds 0 to 4) the client runs no frame after it
//   0x80  (kinds 0 to 2) a ping between the fragments

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/main_thread.h"
#include "fuzz/fuzz_quiet.h"
#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"
#include "net/websocket.h"
#include "net/websocket_manager.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// A live client that has neither answered nor hung up by then has stopped
// reading: a finding, not a slow machine.
constexpr auto kStuck = std::chrono::seconds(30);
// Work per input: pumps that hand something on (each up to a frame's
// share) and messages decoded; an input that would take more is cut short,
// as by a disconnect. A flood shows what it can in that much.
constexpr int kMaxBusyPumps = 8;
constexpr size_t kMaxDecoded = 512;

asio::io_context gIo;
tcp::acceptor gAcceptor(gIo);
int gPeer = -1;  // the server's end of the connection, non-blocking
bool gClosed = true;

// What the client must hand the codec: the server's complete messages, in
// order, while the connection stands; and how much it has.
std::vector<uint8_t> gExpected;
bool gForeseen = true;  // false once raw bytes make what follows unknown
size_t gHanded = 0;
size_t gPumpHanded = 0;
size_t gDecoded = 0;

uint64_t gMarker = 0;  // the closing ping's payload, one per input

void Trap() { __builtin_trap(); }

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzzsupport::SilenceLog();
    net::PBNetworkWrapper::Init();
    gAcceptor.open(tcp::v4());
    gAcceptor.set_option(tcp::acceptor::reuse_address(true));
    gAcceptor.bind(tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    gAcceptor.listen();
    std::string error;
    const std::string uri = "ws://127.0.0.1:" + std::to_string(gAcceptor.local_endpoint().port()) + "/game";
    if (!net::PBNetworkWrapper::UseWebSocket(uri, error)) Trap();
    net::PBNetworkWrapper::mCloseEvent.Add(&gClosed, [] { gClosed = true; });
    net::PBNetworkWrapper::mRecvEvent.Add(&gDecoded, [](const net::PBNetworkWrapper::MessagePtr&) { ++gDecoded; });
    net::WebSocketManager::mRecvEvent.Add(&gHanded, [](std::span<const uint8_t> run) {
        if (run.empty()) return;
        if (gForeseen && (gHanded + run.size() > gExpected.size() ||
                          std::memcmp(run.data(), gExpected.data() + gHanded, run.size()) != 0)) {
            Trap();
        }
        gHanded += run.size();
        gPumpHanded += run.size();
    });
}

void ClosePeer() {
    if (gPeer >= 0) ::close(gPeer);
    gPeer = -1;
}

// Bytes received and not yet handed on must stay within the window.
size_t Queued() {
    const std::shared_ptr<net::WebSocket>& socket = net::WebSocketManager::mWebSocket;
    if (!socket) return 0;
    size_t n = 0;
    for (const net::WebSocket::Message& m : socket->m_Messages) n += m.bytes.size();
    return n - socket->m_Taken;
}

// The frame's pump, and what must hold after it.
void Pump() {
    gPumpHanded = 0;
    net::PBNetworkWrapper::RunNetwork();
    if (gPumpHanded > static_cast<size_t>(net::NetworkManager::kMaxPumpBytes)) Trap();
    if (Queued() > net::WebSocket::kMaxHeldBytes) Trap();
    const std::shared_ptr<net::WebSocket>& socket = net::WebSocketManager::mWebSocket;
    if (socket && socket->m_Socket && socket->m_Socket->Window()) {
        const net::ReceiveWindow& window = *socket->m_Socket->Window();
        if (window.Held() > window.Cap()) Trap();
    }
}

// A whole engine frame (the connect routine runs in one).
void ClientFrame() {
    engine::Engine::Step(0.001);
    Pump();
}

// A frame as far as the network sees it: what the io thread posted, then
// the pump when there is anything for it. False when there was nothing.
bool ClientTurn() {
    const size_t posted = engine::MainThread::RunPending();
    const std::shared_ptr<net::WebSocket>& socket = net::WebSocketManager::mWebSocket;
    gPumpHanded = 0;
    if (posted == 0 && !(socket && !socket->m_Messages.empty())) return false;
    Pump();
    return true;
}

// Leaves the core to the io thread for a moment, or until the client writes.
void Wait() {
    pollfd p{gPeer, POLLIN, 0};
    const timespec moment{0, 100000};
    ::ppoll(&p, gPeer >= 0 ? 1 : 0, &moment, nullptr);
}

// A new connection: the client connects, the server takes the upgrade and
// keeps the bare socket.
bool Reconnect() {
    ClosePeer();
    net::WebSocketManager::Close();
    gClosed = false;
    bool up = false;
    net::PBNetworkWrapper::mConnectEvent.Add(&up, [&](bool ok) { up = ok; });
    net::PBNetworkWrapper::Connect("", 0);
    ClientFrame();  // starts the connect routine
    boost::system::error_code ec;
    tcp::socket socket(gIo);
    gAcceptor.accept(socket, ec);
    if (!ec) {
        boost::beast::websocket::stream<tcp::socket> ws(std::move(socket));
        ws.accept(ec);
        if (!ec) {
            gPeer = ws.next_layer().release(ec);
            if (ec) gPeer = -1;
        }
    }
    const auto end = Clock::now() + kStuck;
    while (gPeer >= 0 && !up && !gClosed && Clock::now() < end) {
        ClientFrame();
        if (!up) Wait();
    }
    net::PBNetworkWrapper::mConnectEvent.Remove(&up);
    if (!up) {
        ClosePeer();
        gClosed = true;
        return false;
    }
    ::fcntl(gPeer, F_SETFL, ::fcntl(gPeer, F_GETFL) | O_NONBLOCK);
    int one = 1;
    ::setsockopt(gPeer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return true;
}

void AppendFrame(std::vector<uint8_t>& out, uint8_t first, bool masked, const uint8_t* payload, size_t n) {
    out.push_back(first);
    const uint8_t mask = masked ? 0x80 : 0;
    if (n < 126) {
        out.push_back(static_cast<uint8_t>(mask | n));
    } else if (n < 65536) {
        out.insert(out.end(), {static_cast<uint8_t>(mask | 126), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    } else {
        out.push_back(static_cast<uint8_t>(mask | 127));
        for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(uint64_t{n} >> shift));
    }
    if (masked) {
        const uint8_t key[4] = {0x12, 0x34, 0x56, 0x78};
        out.insert(out.end(), key, key + 4);
        for (size_t i = 0; i < n; ++i) out.push_back(payload[i] ^ key[i % 4]);
    } else {
        out.insert(out.end(), payload, payload + n);
    }
}

// What the server has written of its frames, and what the client wrote
// back (its pongs and its close).
std::vector<uint8_t> gPending;
std::vector<uint8_t> gBody;  // one message being built
size_t gWritten = 0;
std::vector<uint8_t> gReplies;

// Moves bytes both ways without waiting; false once the client has gone.
bool Exchange() {
    while (gWritten < gPending.size()) {
        const ssize_t k = ::send(gPeer, gPending.data() + gWritten, gPending.size() - gWritten, MSG_NOSIGNAL);
        if (k <= 0) {
            if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            return false;
        }
        gWritten += static_cast<size_t>(k);
    }
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t k = ::recv(gPeer, buffer, sizeof(buffer), 0);
        if (k == 0) return false;
        if (k < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        gReplies.insert(gReplies.end(), buffer, buffer + k);
    }
}

// What the client's replies hold: its pong to the closing ping, or a close
// (it found fault with the stream and waits for the server to hang up).
// Its frames are masked and short (control frames are at most 125 bytes).
enum class Reply { None, Pong, Close };

Reply Answered() {
    size_t at = 0;
    while (at + 2 <= gReplies.size()) {
        const uint8_t opcode = gReplies[at] & 0x0F;
        size_t n = gReplies[at + 1] & 0x7F;
        size_t head = 2;
        if (n == 126) {
            if (at + 4 > gReplies.size()) return Reply::None;
            n = (size_t{gReplies[at + 2]} << 8) | gReplies[at + 3];
            head = 4;
        } else if (n == 127) {
            return Reply::None;  // nothing the client sends here is that long
        }
        const bool masked = (gReplies[at + 1] & 0x80) != 0;
        const size_t key = at + head;
        const size_t body = key + (masked ? 4 : 0);
        if (body + n > gReplies.size()) return Reply::None;
        if (opcode == 0x08) return Reply::Close;
        if (opcode == 0x0A && n == sizeof(gMarker)) {
            uint8_t payload[sizeof(gMarker)];
            for (size_t i = 0; i < n; ++i) payload[i] = gReplies[body + i] ^ (masked ? gReplies[key + i % 4] : 0);
            if (std::memcmp(payload, &gMarker, sizeof(gMarker)) == 0) return Reply::Pong;
        }
        at = body + n;
    }
    return Reply::None;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (gClosed && !Reconnect()) return 0;
    // Each input starts a fresh frame stream on the live connection.
    net::PBNetworkWrapper::OnStreamReset();
    gExpected.clear();
    gForeseen = true;
    gHanded = 0;
    gDecoded = 0;
    gPending.clear();
    gWritten = 0;
    gReplies.clear();

    bool ending = false;  // the input ends the connection
    int busyPumps = 0;
    bool alive = true;
    // `turns` frames of the client, each waiting a moment when it finds
    // nothing to do; true when one of them did something.
    auto run = [&](int turns) {
        bool busy = false;
        for (int i = 0; i < turns && alive; ++i) {
            alive = Exchange();
            if (ClientTurn()) busy = true;
            else Wait();
            if (gPumpHanded > 0) ++busyPumps;
            if (gClosed || busyPumps >= kMaxBusyPumps || gDecoded > kMaxDecoded) alive = false;
        }
        return busy;
    };

    size_t at = 0;
    while (at < size && alive && !ending) {
        const uint8_t control = data[at++];
        size_t len = 0;
        for (int i = (control & 0x20) ? 3 : 2; i > 0 && at < size; --i) len = (len << 8) | data[at++];
        len = std::min(len, size - at);
        const uint8_t* bytes = data + at;
        at += len;
        const int kind = control & 0x07;
        if (kind == 5) {
            run((len & 15) + 1);
            continue;
        }
        const int copies = (control & 0x10) ? 16 : 1;
        for (int c = 0; c < copies; ++c) {
            if (kind == 3 || kind == 4) {
                AppendFrame(gPending, kind == 3 ? 0x89 : 0x8A, false, bytes, std::min<size_t>(len, 125));
            } else if (kind == 6) {
                AppendFrame(gPending, 0x88, false, bytes, std::min<size_t>(len, 125));
                ending = true;
            } else if (kind == 7) {
                const uint8_t how = control & 0xC0;
                if (how == 0x40) gPending.insert(gPending.end(), bytes, bytes + len);
                else AppendFrame(gPending, how == 0x00 ? 0x80 : how == 0x80 ? 0x82 : 0xC2, how == 0x80, bytes, len);
                // What the client makes of raw bytes is its parser's.
                if (how == 0x40) gForeseen = false;
                ending = true;
            } else {
                const uint8_t opcode = kind == 2 ? 0x1 : 0x2;
                std::vector<uint8_t>& body = gBody;
                body.clear();
                if (kind == 0 && len > 0) {
                    // Frames of the codec: the first byte cuts the rest.
                    const size_t cut = size_t{bytes[0]} + 1;
                    for (size_t from = 1; from < len; from += cut) {
                        const size_t n = std::min(cut, len - from);
                        body.push_back(static_cast<uint8_t>((n + 2) >> 8));
                        body.push_back(static_cast<uint8_t>(n + 2));
                        body.insert(body.end(), bytes + from, bytes + from + n);
                    }
                } else {
                    body.assign(bytes, bytes + len);
                }
                // In fragments if asked, with a ping between them if asked.
                const size_t count = (control & 0x08) && len > 0 ? 2 + bytes[0] % 63 : 1;
                const size_t piece = std::max<size_t>(1, (body.size() + count - 1) / count);
                size_t sent = 0;
                do {
                    const size_t n = std::min(piece, body.size() - sent);
                    const bool last = sent + n == body.size();
                    AppendFrame(gPending, static_cast<uint8_t>((last ? 0x80 : 0) | (sent == 0 ? opcode : 0)), false,
                                body.data() + sent, n);
                    sent += n;
                    if (!last && (control & 0x80)) AppendFrame(gPending, 0x89, false, nullptr, 0);
                } while (sent < body.size());
                // The client takes a message of its limit at most, and text
                // only as UTF-8: past either it closes, before handing on.
                if (body.size() > net::WebSocket::kMaxMessageSize) ending = true;
                if (!ending) gExpected.insert(gExpected.end(), body.begin(), body.end());
            }
            if (ending) break;
        }
        if (ending || !(control & 0x40)) run(1);
    }

    if (alive && !ending) {
        // A ping the client answers once it has read everything before it.
        ++gMarker;
        AppendFrame(gPending, 0x89, false, reinterpret_cast<const uint8_t*>(&gMarker), sizeof(gMarker));
        const auto end = Clock::now() + kStuck;
        bool answered = false;
        while (alive && !(answered && Queued() == 0)) {
            if (Clock::now() > end) Trap();
            run(1);
            const Reply reply = Answered();
            if (reply == Reply::Close) alive = false;  // it found fault (text that is not UTF-8)
            answered = answered || reply == Reply::Pong;
        }
        if (alive && answered) {
            // Everything before the ping came through, in order, and the
            // window has it all back.
            if (gHanded != gExpected.size()) Trap();
            const std::shared_ptr<net::WebSocket>& socket = net::WebSocketManager::mWebSocket;
            if (socket && socket->m_Socket && socket->m_Socket->Window() && socket->m_Socket->Window()->Held() != 0) {
                Trap();
            }
            return 0;
        }
    } else if (alive) {
        // What the client makes of the last frames: it hangs up, or takes
        // them as it may; either way what it handed on was in order. Once
        // it has closed and has nothing left it only waits for the hang-up.
        for (int i = 0; i < 4 && alive; ++i) {
            if (!run(1) && Queued() == 0 && Answered() == Reply::Close) break;
        }
    }
    // Anything else ends the connection; the next input makes a new one.
    ClosePeer();
    net::WebSocketManager::Close();
    gClosed = true;
    return 0;
}
