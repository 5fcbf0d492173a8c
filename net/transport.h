#pragma once

// One way of carrying the frame stream to the game server: the TCP
// connection or a WebSocket. The codec (PBNetworkWrapper) holds the one in
// use, chosen when the client starts, and asks it alone whether the link
// is up; nothing above the codec knows which it is.
//
// A transport reports back through the codec's static entry points: the
// connect result (OnConnectResult or OnWebSocketConnectResult), a lost
// connection (OnClosed or OnWebSocketError), received bytes (OnNetworkRcv
// or OnWebSocketRcvMsg, on the main thread, from Pump) and the start of a
// new byte stream (OnStreamReset, or a successful WebSocket connect).
//
// Either holds a flood back the same way: Pump hands the codec at most one
// frame's share (NetworkManager::kMaxPumpBytes, kMaxPumpTime), and nothing
// more is read off the link while what waits for the codec is at its cap.
//
// NOTE: Connect may be called on the TCP completion thread (the login
// controller reconnects from the closed event); everything else is the
// main thread's.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace net {

class ITransport {
public:
    virtual ~ITransport() = default;

    // Drops the current connection and starts a new one to a host name or
    // dotted address and port, or to resolved addresses (dotted text) tried
    // in order. A transport that has an address of its own (a WebSocket
    // URI) connects there instead.
    virtual void Connect(const std::string& strIP, int iPort) = 0;
    virtual void Connect(const std::vector<std::string>& address, int iPort) = 0;
    // Queues one whole frame; false when it was dropped (logged).
    virtual bool Send(const uint8_t* data, int iLen) = 0;
    // Once a frame: hands what was received to the codec, starts sending.
    virtual void Pump() = 0;
    // Starts writing what is queued now rather than at the next Pump.
    virtual void Flush() = 0;
    // Closes the connection; nothing is reported.
    virtual void Close() = 0;
    // Gives the connection up as lost, as if the peer had dropped it: logs
    // the reason, closes, and reports a lost connection (also when there
    // is none).
    virtual void Abort(std::string_view reason) = 0;
    // Connected, and not known to have failed since.
    virtual bool IsConnected() const = 0;
    // While received bytes are handed to the codec: seconds since they came
    // off the link (they wait for the frame's pump); 0 otherwise.
    virtual double ReceiveLateness() const = 0;
};

}  // namespace net
