#pragma once

// Turns protocol records into frames and frames back into records.
//
// A frame is a 2-byte big-endian length (the whole frame, header included)
// followed by one encoded CSMessage (client to server) or SCMessage (server
// to client). Received bytes are reassembled in mCacheQueue and every
// complete frame is decoded and raised, in arrival order, on the main thread.
// The codec also relays the transport's connect and close events, and has
// entry points through which a WebSocket transport feeds it the same stream.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "net/circle_queue.h"
#include "net/network_manager.h"
#include "proto/proto_codec.h"

namespace net {

class PBNetworkWrapper {
public:
    static constexpr int kCacheQueueSize = 614400;
    static constexpr int kCacheBytesSize = 10240;
    // Header and payload are assembled in the one 10240-byte array.
    static constexpr int kMaxSendPayload = kCacheBytesSize - 2;
    static constexpr int kMaxRecvPayload = kCacheBytesSize;
    // Held bytes up to this many go back to the front of the cache queue
    // before each receive is added (see CircleQueue::Compact).
    static constexpr int kCompactBytes = 2048;
    // protobuf's "invalid UTF-8" complaint is written at most this often.
    static constexpr std::chrono::seconds kUtf8LogInterval{10};

    using MessagePtr = std::shared_ptr<GSProto::SCMessage>;

    // OnRecvPackage(msg), main thread. Subscribers are called in
    // subscription order; the message is shared and stays mutable.
    static inline engine::Event<const MessagePtr&> mRecvEvent;
    // OnConnectResult(bSuccess) and OnClosed(), relayed on the thread that
    // raised them (the completion thread for TCP).
    static inline engine::Event<bool> mConnectEvent;
    static inline engine::Event<> mCloseEvent;

    // Subscribes the codec to NetworkManager's events (once; a second call
    // does not subscribe twice) and routes protobuf's log output to ours.
    static void Init();

    // Over TCP, forwarded to NetworkManager. Over WebSocket (UseWebSocket),
    // both connect to the WebSocket address instead: host, port and
    // addresses are not used.
    static void Connect(const std::string& strIP, int iPort);
    static void Connect(const std::vector<IPAddress>& address, int iPort);

    // From now on the frames travel over the WebSocket transport to strUri
    // (ws:// or wss://) instead of TCP: the codec's WebSocket entry points
    // are attached to WebSocketManager's events, and Connect, SendData,
    // RunNetwork and Close go there. An empty text goes back to TCP. False,
    // with the reason, when strUri is no ws:// or wss:// URI. Main thread,
    // before connecting.
    static bool UseWebSocket(const std::string& strUri, std::string& error);
    static bool UsesWebSocket();
    // The per-frame pump of the transport in use (main thread):
    // NetworkManager::RunNetwork or WebSocketManager::RunWebSocket.
    static void RunNetwork();
    // Closes the connection of the transport in use.
    static void Close();

    // Encodes, frames and queues one message (main thread). Logs
    // "Send Fail|" and queues nothing when it cannot be encoded or its
    // payload is over 10238 bytes. Returns whether it was queued.
    static bool SendData(GSProto::CSMessage& msg);
    // Starts writing what is queued now rather than at the end of the frame
    // (for a message whose send time is measured).
    static void Flush();
    // Inside the receive event: seconds since the message's bytes arrived
    // (0 where the transport cannot tell).
    static double ReceiveLateness();

    // Whether a message of this command may be queued now (main thread);
    // SendData drops what the gate refuses, silently. No gate:
    // everything goes. The login controller holds the battle's commands
    // back while a lost connection is being rejoined.
    using SendGate = std::function<bool(int iCmd)>;
    static void SetSendGate(SendGate gate);

    // Appends received bytes and parses every complete frame (main thread).
    static void OnNetworkRcv(const uint8_t* buffer, int iBeginAddress, int iLen);
    // Consumes one frame; false when parsing must wait for more bytes. A
    // length below 2 or a payload over 10240 bytes empties the reassembly
    // queue and drops the connection (NetworkManager::Abort), which raises
    // mCloseEvent; with no TCP connection (bytes fed by another transport)
    // mCloseEvent is raised directly.
    static bool ProcessParsePkg();

    static void OnConnectResult(bool bSuccess);
    static void OnClosed();

    // WebSocket transport entry points (main thread).
    static void OnWebSocketRcvMsg(const std::vector<uint8_t>& buffer);
    static void OnWebSocketError(const std::string& strErrMsg);
    static void OnWebSocketConnectResult(const std::string& strResult);

    static CircleQueue& CacheQueue();

    // Unsubscribes from NetworkManager and WebSocketManager, goes back to
    // TCP, drops every subscriber and the send gate, empties the reassembly
    // queue and forgets when protobuf last complained. For test fixtures.
    static void Reset();
};

}  // namespace net
