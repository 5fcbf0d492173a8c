#pragma once

// The server's WebSocket door: accepts ws:// connections (wss:// when given a
// certificate and key) beside the TCP listener. Each message carries bytes of
// the same frame stream as TCP, which are cut into frames and handed to the
// same host, so one lobby serves both kinds of client. Outgoing frames are
// queued (bounded, like a TCP connection's) and written as binary messages.
//
// NOTE: everything here runs on the server's one io_context thread.

#include "server/accept_backoff.h"
#include "server/frame.h"
#include "server/player.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace boost::asio::ssl {
class context;
}

namespace server {

class WsListener {
public:
    class Host {
    public:
        virtual ~Host() = default;
        // A client finished its upgrade: issue its session.
        virtual SessionId OnWsConnect() = 0;
        virtual void OnWsFrame(SessionId session, std::span<const uint8_t> payload,
                               std::chrono::steady_clock::time_point received) = 0;
        // Posted after the session closed, never called from inside Close.
        virtual void OnWsClosed(SessionId session) = 0;
        // Whether the server's connection limit stops accepting.
        virtual bool AtConnectionLimit() = 0;
        // A socket of this listener closed, in whatever state: one more may be accepted.
        virtual void OnWsSocketClosed() = 0;
    };

    class Peer;

    WsListener(boost::asio::io_context& io, Host& host);
    ~WsListener();

    // Listens on host:port (0 picks a port); with both files set, every
    // connection speaks TLS first. False, with the reason, when the address
    // or the certificate and key cannot be used.
    bool Start(const std::string& host, uint16_t port, const std::string& certFile, const std::string& keyFile,
               std::string& error);
    uint16_t Port() const { return mPort; }
    bool Secure() const { return mTls != nullptr; }

    // False when the session is not one of this listener's.
    bool Send(SessionId session, const Frame& frame);
    bool Drop(SessionId session, std::string_view reason);
    // Stops accepting and closes every session.
    void Stop();
    // When each open session finished its upgrade.
    std::vector<std::pair<SessionId, std::chrono::steady_clock::time_point>> Sessions() const;
    // Accepted sockets not yet closed, upgrades under way among them.
    size_t OpenSockets() const { return mOpenSockets; }
    // Accepts again if the connection limit had stopped it.
    void Resume();

private:
    void Accept();
    void Admit(boost::asio::ip::tcp::socket socket);
    void Upgraded(const std::shared_ptr<Peer>& peer);
    void Closed(SessionId session);
    void SocketClosed();

    boost::asio::io_context& mIo;
    Host& mHost;
    boost::asio::ip::tcp::acceptor mAcceptor;
    std::unique_ptr<boost::asio::ssl::context> mTls;
    std::unordered_map<SessionId, std::shared_ptr<Peer>> mPeers;
    AcceptBackoff mBackoff;
    size_t mOpenSockets = 0;
    // Accepted as the limit was reached through the other door; served first.
    std::optional<boost::asio::ip::tcp::socket> mParked;
    uint16_t mPort = 0;
    bool mAccepting = false;
    bool mPaused = false;
    bool mStopping = false;
    friend class Peer;
};

}  // namespace server
