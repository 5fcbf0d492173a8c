#pragma once

// The platform WebSocket client: one connection to a ws:// or wss:// address
// over Boost.Beast, run on the transport's completion thread (IoService).
//
// Connect, Send and Close return at once. The four notifications (opened,
// message, closed, error) are delivered on the main thread through
// MainThread::Post, in the order the connection produced them; at most one
// of closed and error comes, and none after Close or the destructor.
//
// wss:// verifies the server's certificate chain against the system's store
// (and the CA file given to SetCaFile) and the certificate's host name or
// address against the URL's host.
//
// Received messages count against the connection's receive window until the
// receiver gives their bytes back with Release: past its cap the client
// reads nothing more off the socket, and the peer's sending waits on TCP.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/receive_window.h"

namespace net {

class WebSocketClient {
public:
    struct Handlers {
        std::function<void()> onOpen;
        // The message's bytes, and when it came off the socket (on the
        // TransportClock).
        std::function<void(std::vector<uint8_t>&&, std::chrono::steady_clock::time_point)> onMessage;
        // The close reason; never empty.
        std::function<void(const std::string&)> onClose;
        std::function<void(const std::string&)> onError;
    };

    struct Options {
        // A received message over this many bytes ends the connection with
        // an error.
        size_t maxMessageSize = 1 << 20;
        // Bytes waiting to be written; a Send that would go past them is
        // dropped with a log line.
        size_t maxQueuedBytes = 655360;
        // Received bytes not yet released that the connection may hold,
        // the message being read included (see ReceiveWindow).
        size_t maxHeldBytes = 2 << 20;
        // The limit on each of the TCP connect, the TLS handshake, the
        // upgrade and the closing handshake; one that runs out is an error.
        std::chrono::milliseconds ioTimeout{15000};
    };

    // `url` must be a valid ws:// or wss:// URI (the caller checks).
    WebSocketClient(std::string url, Handlers handlers, Options options);
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;
    // Closes the connection; nothing is delivered after this.
    ~WebSocketClient();

    void Connect();
    // One binary message.
    void Send(std::vector<uint8_t> bytes);
    void Close();
    // Main thread: the receiver is done with `bytes` bytes of the messages
    // it was given; reads paused for want of room start again.
    void Release(size_t bytes) {
        if (mWindow) mWindow->Release(bytes);
    }
    // The latest connection's window; null before Connect (and where the
    // platform cannot hold its reads back).
    const ReceiveWindow* Window() const { return mWindow.get(); }

    // A PEM file of CA certificates trusted besides the system's store by
    // every wss:// connection made from now on. False, with the reason, when
    // the file cannot be read as one.
    static bool SetCaFile(const std::string& path, std::string& error);
    static void ClearCaFile();

    class Session;

private:
    std::string mUrl;
    std::shared_ptr<Handlers> mHandlers;
    Options mOptions;
    std::weak_ptr<Session> mSession;
    std::shared_ptr<ReceiveWindow> mWindow;
};

}  // namespace net
