#pragma once

// The process-wide TCP connection to the game server.
//
// Bytes only: frames and messages belong to PBNetworkWrapper. One background
// thread runs the io_context and is the completion thread; socket objects are
// touched on their connection's strand only, so the main thread posts send
// initiation and close there. The send queue is written by the main thread
// and drained by send completions; the receive queue is filled by receive
// completions and drained by RunNetwork on the main thread.
//
// NOTE: mConnectedEvent and mClosedEvent are raised on the completion thread.
// A subscriber may call Connect from inside them (the login controller
// reconnects from mClosedEvent); the new connection survives the close of the
// failed one that follows.

#include <atomic>
#include <chrono>
#include <boost/asio/ip/address.hpp>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "net/circle_queue.h"

namespace net {

using IPAddress = boost::asio::ip::address;

enum enSocketState : int32_t {
    enSocketState_Begin = 0,
    enSocketState_Connecting = 1,
    enSocketState_Connected = 2,
    enSocketState_Error = 3,
};

class NetworkManager {
public:
    static constexpr int kQueueSize = 655360;
    static constexpr int kChunkSize = 10240;
    // What one RunNetwork hands to the receivers at most (whichever ends
    // first): a flood must not take the frame; the rest waits, in order.
    static constexpr int kMaxPumpBytes = 65536;
    static constexpr std::chrono::microseconds kMaxPumpTime{4000};
    // A probe that has not found a server by then reports no address.
    static constexpr int kSelectTimeoutMs = 5000;

    // OnConnectResult(bool bSuccess), completion thread.
    static inline engine::Event<bool> mConnectedEvent;
    // OnReceive(buffer, iBeginAddress, iLen), main thread, from RunNetwork.
    static inline engine::Event<const uint8_t*, int, int> mReceiveEvent;
    // OnClosed(): the connection failed or the peer closed it; completion thread.
    static inline engine::Event<> mClosedEvent;
    // Raised on the main thread, from RunNetwork, before the first bytes of a
    // connection made by Connect are delivered: whatever a reader kept of the
    // previous byte stream is stale from here on.
    static inline engine::Event<> mStreamResetEvent;
    // OnSelectFastAddress(adress): the probe's winner, or an empty list for
    // none. Cleared as soon as it has been raised once.
    static inline engine::Event<const std::vector<IPAddress>&> mSelectAddressEvent;
    static inline std::mutex mSelectEventLock;

    // New connection to a host name or dotted IPv4 address. Resolution is
    // blocking on the caller's thread; a name that does not resolve is
    // logged and nothing is started.
    static void Connect(const std::string& strIP, int iPort);
    static void Connect(const std::vector<IPAddress>& address, int iPort);
    // Queues bytes for sending (main thread). On overflow "Push Fail|" and
    // "Data Overflow" are logged, the bytes are dropped and false returned.
    static bool SendData(const uint8_t* data, int iBegin, int iLen);
    // Main thread, once per frame: ProcessRcv() then ProcessSend().
    static void RunNetwork();
    static void ProcessRcv();
    static void ProcessSend();
    // Inside the receive event: seconds since the bytes being handed on came
    // off the socket (they wait in the queue until the next frame's pump);
    // 0 outside it.
    static double DeliveryLateness();
    // The clock that stamps received bytes and bounds one pump (the
    // transports' TransportClock): the steady clock unless a test sets its
    // own; nullptr, or Reset, restores it. NOTE: the io thread reads it too.
    using Clock = std::chrono::steady_clock;
    static void SetClock(Clock::time_point (*now)());
    // Gives the current connection up as lost, on the caller's thread: logs
    // "Close fail|" with the reason, sets the state to Error, raises
    // mClosedEvent and closes the socket. False when there is no socket.
    static bool Abort(std::string_view reason);
    // Closes and forgets the current socket; mState does not change.
    static void Close();

    // Races a connect to every candidate; the first to accept is reported
    // through mSelectAddressEvent. Returns at once. `timeLimit` (name
    // lookups included) is kSelectTimeoutMs unless a caller, such as a test
    // of the limit itself, needs another.
    static void SelectFastAddress(const std::vector<std::string>& addressList, int iPort,
                                  std::chrono::milliseconds timeLimit = std::chrono::milliseconds(kSelectTimeoutMs));

    // Blocking IPv4 resolution of a host name or dotted address. False (and
    // a log line) when it does not resolve.
    static bool Resolve(const std::string& strHost, std::vector<IPAddress>& out);

    static enSocketState State();
    static bool HasSocket();
    static bool IsSending();
    static CircleQueue& SendQueue();
    static CircleQueue& ReceiveQueue();

    // Closes everything, stops the completion thread, empties both queues,
    // drops every subscriber and puts the state back to Begin. The thread
    // starts again on the next connect. For test fixtures and shutdown.
    static void Reset();
};

}  // namespace net
