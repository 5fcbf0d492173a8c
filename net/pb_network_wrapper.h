#pragma once

// Turns protocol records into frames and frames back into records.
//
// A frame is a 2-byte big-endian length (the whole frame, header included)
// followed by one encoded CSMessage (client to server) or SCMessage (server
// to client). Received bytes are reassembled in mCacheQueue and every
// complete frame is decoded and raised, in arrival order, on the main thread.
// The codec also relays the transport's connect and close events: the
// transport (ITransport: TCP, or a WebSocket) reports through the codec's
// entry points, so that subscribers never talk to a transport directly.

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "net/circle_queue.h"
#include "net/network_manager.h"
#include "net/transport.h"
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
    // Undecodable frames in a row ("Deserialize fail---" each) after which
    // the connection is given up as lost ("too many bad frames"), as the
    // development server drops a client after as many bad frames. A frame
    // that decodes starts the count again; a command the client does not
    // know decodes, and is not bad.
    static constexpr int kMaxBadFrames = 32;

    using MessagePtr = std::shared_ptr<GSProto::SCMessage>;

    // OnRecvPackage(msg), main thread. Subscribers are called in
    // subscription order; the message is shared and stays mutable.
    static inline engine::Event<const MessagePtr&> mRecvEvent;
    // OnConnectResult(bSuccess) and OnClosed(), relayed on the thread that
    // raised them (the completion thread for TCP).
    static inline engine::Event<bool> mConnectEvent;
    static inline engine::Event<> mCloseEvent;

    // Makes the transport if none was chosen (TCP) and routes protobuf's log
    // output to ours. A second call changes nothing.
    static void Init();

    // The transport the frames travel on: the one chosen when the client
    // started (SetTransport, UseWebSocket), else TCP, made on first use.
    static ITransport& Transport();
    // Main thread, before connecting: the frames travel on `transport` from
    // now on; the one in use is closed and dropped.
    static void SetTransport(std::unique_ptr<ITransport> transport);
    // The WebSocket transport to strUri (ws:// or wss://): Connect then goes
    // there, whatever host, port or addresses it is given. An empty text
    // goes back to TCP. False, with the reason, when strUri is no ws:// or
    // wss:// URI (the transport stays as it was).
    static bool UseWebSocket(const std::string& strUri, std::string& error);

    // Forwarded to the transport.
    static void Connect(const std::string& strIP, int iPort);
    static void Connect(const std::vector<IPAddress>& address, int iPort);
    // The per-frame pump of the transport (main thread).
    static void RunNetwork();
    static void Close();
    // Whether the link is up: what everything above the codec asks.
    static bool IsConnected();

    // Encodes, frames and queues one message (main thread). Logs
    // "Send Fail|" and queues nothing when it cannot be encoded or its
    // payload is over 10238 bytes. Returns whether it was queued.
    static bool SendData(GSProto::CSMessage& msg);
    // Starts writing what is queued now rather than at the end of the frame
    // (for a message whose send time is measured).
    static void Flush();
    // Inside the receive event: seconds since the message's bytes came off
    // the transport (0 where it cannot tell).
    static double ReceiveLateness();

    // Whether a message of this command may be queued now (main thread);
    // SendData drops what the gate refuses, silently. No gate:
    // everything goes. The login controller holds the battle's commands
    // back while a lost connection is being rejoined.
    using SendGate = std::function<bool(int iCmd)>;
    static void SetSendGate(SendGate gate);
    // What the gate says of a command now (true without a gate): the
    // battle does not make what would be dropped.
    static bool MaySend(int iCmd);

    // Appends received bytes and parses every complete frame (main thread).
    static void OnNetworkRcv(const uint8_t* buffer, int iBeginAddress, int iLen);
    // Consumes one frame; false when parsing must wait for more bytes. A
    // length below 2 or a payload over 10240 bytes, or the kMaxBadFrames-th
    // undecodable frame in a row, empties the reassembly queue and gives the
    // connection up (ITransport::Abort), which raises mCloseEvent; the rest
    // of the bytes being received is dropped.
    static bool ProcessParsePkg();

    // TCP transport entry points (OnConnectResult and OnClosed on the
    // completion thread).
    static void OnConnectResult(bool bSuccess);
    static void OnClosed();
    // A new connection's byte stream starts: what is held of the last one
    // is dropped (main thread).
    static void OnStreamReset();

    // WebSocket transport entry points (main thread).
    // Received bytes of the frame stream: a message or a part of one.
    static void OnWebSocketRcvMsg(std::span<const uint8_t> buffer);
    static void OnWebSocketError(const std::string& strErrMsg);
    static void OnWebSocketConnectResult(const std::string& strResult);

    static CircleQueue& CacheQueue();

    // Drops the transport (the next use makes a TCP one), every subscriber
    // and the send gate, empties the reassembly queue and forgets when
    // protobuf last complained. For test fixtures.
    static void Reset();
};

}  // namespace net
