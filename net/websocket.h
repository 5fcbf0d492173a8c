#pragma once

// One socket of the WebSocket transport: a thin object over the platform
// client (WebSocketClient) that queues every received message as bytes,
// remembers the latest error or close reason and sends byte arrays as
// binary messages. A message may be taken in runs over several frames; the
// bytes taken are given back to the client's receive window.
//
// Main thread only: the client delivers its notifications there, and the
// queue and the two fields they write take no lock.

#include <boost/url/url.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "net/websocket_client.h"

namespace net {

class WebSocket : public std::enable_shared_from_this<WebSocket> {
public:
    // The largest message the codec's reassembly queue can take in one piece
    // (it holds at most its capacity less one byte); a larger one closes the
    // connection.
    static constexpr size_t kMaxMessageSize = 614400 - 1;
    // Received bytes not yet taken that the socket holds at most, the
    // message being read included: as much as the TCP connection's receive
    // queue holds.
    static constexpr size_t kMaxHeldBytes = 655360;

    // A received message and when it came off the socket (none: not known).
    struct Message {
        std::vector<uint8_t> bytes;
        std::chrono::steady_clock::time_point arrived{};
    };

    // Fails with std::invalid_argument ("Unsupported protocol: " and the
    // scheme) unless the scheme is ws or wss.
    explicit WebSocket(boost::urls::url url);
    ~WebSocket();

    // Makes the client and asks it to connect, then ends on the first frame
    // that finds the socket open or an error present. It sets no time limit
    // of its own: the client's limits end a connect that hangs, as an
    // error. The socket must be held by a shared_ptr.
    engine::Routine Connect();
    void Send(std::vector<uint8_t> buffer);
    void SendString(const std::string& str);
    // The oldest queued message (what is left of it), removed; none when
    // the queue is empty.
    std::optional<std::vector<uint8_t>> Recv();
    std::optional<Message> RecvMessage();
    std::optional<std::string> RecvString();
    // Up to `max` bytes of the oldest message, from where the last TakeRun
    // left it, and when it arrived; empty when nothing is queued. The bytes
    // stay valid until the next TakeRun, Recv or Close.
    std::span<const uint8_t> PeekRun(size_t max, std::chrono::steady_clock::time_point& arrived) const;
    // Takes `n` bytes of the run PeekRun showed; the message goes once all
    // of it is taken.
    void TakeRun(size_t n);
    void Close();
    const std::optional<std::string>& error() const { return m_Error; }
    bool IsConnected() const { return m_IsConnected; }

    boost::urls::url mUrl;
    std::unique_ptr<WebSocketClient> m_Socket;
    std::deque<Message> m_Messages;
    size_t m_Taken = 0;  // of the oldest message
    bool m_IsConnected = false;
    std::optional<std::string> m_Error;

private:
    static engine::Routine ConnectRoutine(std::shared_ptr<WebSocket> self);
};

// Present and not empty.
inline bool IsWebSocketError(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace net
