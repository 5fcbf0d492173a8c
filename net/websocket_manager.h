#pragma once

// The WebSocket transport: one current WebSocket, its connect routine, a
// send operation and the per-frame pump, with three events whose shapes
// match the codec's WebSocket entry points (PBNetworkWrapper), so the same
// frame stream travels over either transport.
//
// Main thread only, but for attaching to and detaching from the events.
//
// NOTE: while a socket is still connecting, its failure belongs to the
// connect routine: the pump and SendData leave it alone, so a refused
// connect is reported as a failed connect and never as a lost connection.
// Once connected, every close ends in mErrorEvent.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "net/websocket.h"

namespace net {

class WebSocketManager {
public:
    WebSocketManager() = delete;

    // OnConnectResult(strResult): empty when connected, otherwise the error.
    static inline engine::Event<const std::string&> mConnectEvent;
    // OnReceive(bytes): the next run of received bytes, in order: a message,
    // or a part of one whose rest follows in the next pumps. The bytes are
    // valid during the call only.
    static inline engine::Event<std::span<const uint8_t>> mRecvEvent;
    // OnError(strErrMsg): the connection failed or was closed.
    static inline engine::Event<const std::string&> mErrorEvent;
    static inline std::shared_ptr<WebSocket> mWebSocket;

    // Makes a socket for strUri current and starts its connect through
    // DeferredRunner. A text that is no URI, or a scheme other than ws and
    // wss, fails here with std::invalid_argument and leaves the current
    // socket as it was.
    static void Connect(const std::string& strUri);
    // Sends one message on the current socket, or reports its error. Without
    // a socket the data is dropped.
    static void SendData(std::vector<uint8_t> data);
    // Once per frame: raises mRecvEvent with the queued messages, oldest
    // first, in runs of at most NetworkManager::kChunkSize bytes, until the
    // frame's share is handed on (NetworkManager::kMaxPumpBytes or
    // kMaxPumpTime, as on TCP) or nothing is left; once nothing is left,
    // reports a failed socket through mErrorEvent. What is taken is given
    // back to the socket's receive window.
    static void RunWebSocket();
    // Closes and forgets the current socket, reporting nothing.
    static void Close();
    // Inside mRecvEvent: seconds since the run's message came off the
    // socket; 0 outside it, or when that is not known.
    static double DeliveryLateness();

    // Close, and drops every subscriber. For test fixtures and shutdown.
    static void Reset();
};

}  // namespace net
