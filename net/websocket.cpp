/*
 * Turns the client's callbacks into state that the main thread polls: a queue of messages, a
 * connected flag and the latest error text. Connect builds the client with handlers that fill
 * these, then waits frame by frame. Messages leave whole through RecvMessage or in runs through
 * PeekRun and TakeRun; both ways share m_Taken, and both release what they take so that the client
 * can go on reading.
 */
#include "net/websocket.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace net {

WebSocket::WebSocket(boost::urls::url url) : mUrl(std::move(url)) {
    if (mUrl.scheme() != "ws" && mUrl.scheme() != "wss") {
        throw std::invalid_argument("Unsupported protocol: " + std::string(mUrl.scheme()));
    }
}

WebSocket::~WebSocket() = default;

engine::Routine WebSocket::Connect() { return ConnectRoutine(shared_from_this()); }

engine::Routine WebSocket::ConnectRoutine(std::shared_ptr<WebSocket> self) {
    // The socket owns the client and the client owns the handlers, so a strong pointer in them
    // would be a cycle that never frees.
    std::weak_ptr<WebSocket> weak = self;
    WebSocketClient::Handlers handlers{
        .onOpen = [weak] { if (auto s = weak.lock()) s->m_IsConnected = true; },
        .onMessage = [weak](std::vector<uint8_t>&& bytes, std::chrono::steady_clock::time_point arrived) {
            if (auto s = weak.lock()) s->m_Messages.push_back({std::move(bytes), arrived});
        },
        .onClose = [weak](const std::string& reason) { if (auto s = weak.lock()) s->m_Error = reason; },
        .onError = [weak](const std::string& message) { if (auto s = weak.lock()) s->m_Error = message; },
    };
    self->m_Socket = std::make_unique<WebSocketClient>(
        std::string(self->mUrl.buffer()), std::move(handlers),
        WebSocketClient::Options{.maxMessageSize = kMaxMessageSize, .maxHeldBytes = kMaxHeldBytes});
    // This only starts the attempt; the handlers end the wait below. A close reason ends it as
    // well, since onClose writes the same m_Error.
    self->m_Socket->Connect();
    while (!self->m_IsConnected && !IsWebSocketError(self->m_Error)) co_yield engine::NextFrame{};
}

void WebSocket::Send(std::vector<uint8_t> buffer) {
    if (m_Socket) m_Socket->Send(std::move(buffer));
}

void WebSocket::SendString(const std::string& str) { Send(std::vector<uint8_t>(str.begin(), str.end())); }

// Releases only what is left, because TakeRun has already released the rest: a 1000-byte message
// with 300 taken yields 700 bytes and releases 700.
std::optional<WebSocket::Message> WebSocket::RecvMessage() {
    if (m_Messages.empty()) return std::nullopt;
    Message front = std::move(m_Messages.front());
    m_Messages.pop_front();
    const size_t taken = std::exchange(m_Taken, 0);
    front.bytes.erase(front.bytes.begin(), front.bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    if (m_Socket) m_Socket->Release(front.bytes.size());
    return front;
}

// With nothing queued, `arrived` is left as the caller set it.
std::span<const uint8_t> WebSocket::PeekRun(size_t max, std::chrono::steady_clock::time_point& arrived) const {
    if (m_Messages.empty()) return {};
    const Message& front = m_Messages.front();
    arrived = front.arrived;
    return std::span<const uint8_t>(front.bytes).subspan(m_Taken, std::min(max, front.bytes.size() - m_Taken));
}

void WebSocket::TakeRun(size_t n) {
    if (m_Messages.empty()) return;
    const size_t left = m_Messages.front().bytes.size() - m_Taken;
    // Asking for too much takes what is left: with 300 of 1000 bytes taken, 900 becomes 700 and
    // the message goes. An empty message has 0 left, so TakeRun(0) removes it.
    n = std::min(n, left);
    m_Taken += n;
    if (n == left) {
        m_Messages.pop_front();
        m_Taken = 0;
    }
    if (m_Socket) m_Socket->Release(n);
}

std::optional<std::vector<uint8_t>> WebSocket::Recv() {
    std::optional<Message> m = RecvMessage();
    if (!m) return std::nullopt;
    return std::move(m->bytes);
}

std::optional<std::string> WebSocket::RecvString() {
    std::optional<std::vector<uint8_t>> bytes = Recv();
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

void WebSocket::Close() {
    if (m_Socket) m_Socket->Close();
}

}  // namespace net
