#pragma once

// One client connection: reads frames and hands them to the host, writes
// the host's frames through a bounded queue. Optional network conditions
// delay every outgoing frame by a latency plus a random jitter (order kept)
// and hold move acknowledgements back for a while before that.
//
// NOTE: everything here runs on the server's one io_context thread.

#include "server/frame.h"
#include "server/outbox.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace server {

using Clock = std::chrono::steady_clock;

struct NetConditions {
    std::chrono::microseconds mLatency{0};
    std::chrono::microseconds mJitter{0};
    std::chrono::microseconds mAckDelay{0};
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    class Host {
    public:
        virtual ~Host() = default;
        virtual void OnFrame(Connection& connection, std::span<const uint8_t> payload, Clock::time_point received) = 0;
        // Posted after the connection closed, never called from inside Close.
        virtual void OnClosed(SessionId session) = 0;
        // An acknowledgement went to the socket, `elapsed` after its move arrived.
        virtual void OnAckWritten(Clock::duration elapsed) = 0;
        // One write was handed to the socket.
        virtual void OnSocketWrite() {}
        // The connection has frames to write: the host calls its Flush when
        // it chooses (by default at once). `urgent`: a Reply is among them,
        // to go once the handler that sent it is done.
        virtual void RequestFlush(const std::shared_ptr<Connection>& connection, bool /*urgent*/) {
            connection->Flush();
        }
        // A read handler has handed over every frame of what it read.
        virtual void OnReadBatchEnd() {}
    };

    Connection(boost::asio::ip::tcp::socket socket, SessionId id, Host& host, const NetConditions& conditions,
               uint32_t seed);

    void Start();
    // `received`: when the frame that caused this one arrived (for acks).
    // Queued; written with whatever else was sent before the next Flush.
    void Send(const Frame& frame, FrameKind kind, Clock::time_point received);
    // Writes what is queued and due (one write), unless a write is in flight.
    void Flush();
    // Idempotent. An empty reason is an ordinary close.
    void Close(std::string_view reason);
    SessionId Id() const { return mId; }
    bool IsClosed() const { return mClosed; }
    Clock::time_point OpenedAt() const { return mOpenedAt; }
    // Since when part of a frame has waited for the rest with no frame
    // completed; max() when nothing is pending.
    Clock::time_point PartialSince() const { return mPartialSince; }
    // What the send queues hold: frame bytes plus the bookkeeping of each
    // entry, so that many tiny frames count for what they cost.
    size_t QueuedBytes() const { return mQueuedBytes; }

private:
    struct Outgoing {
        Frame mFrame;
        Clock::time_point mDue;
        bool mAck = false;
        Clock::time_point mReceived;
    };

    void Read();
    void OnReadable();
    // Hands the frames of n bytes just read to the host.
    void OnBytes(size_t n);
    void Enqueue(Outgoing out);
    void Pump();
    // Writes what is due (one write); true when the socket took all of it at
    // once, so that more may be written now.
    bool Write(Clock::time_point now);
    // The frames of the last write have left the queue.
    void WriteDone();
    void ArmTimer(Clock::time_point at);
    static size_t Cost(const Frame& frame) { return frame->size() + sizeof(Outgoing) + kFrameOverhead; }
    // The shared frame's own control block and string, per entry.
    static constexpr size_t kFrameOverhead = 48;

    boost::asio::ip::tcp::socket mSocket;
    boost::asio::steady_timer mTimer;
    SessionId mId;
    Host& mHost;
    NetConditions mConditions;
    std::mt19937 mRng;
    FrameReader mReader;
    std::array<uint8_t, 16384> mReadBuffer{};
    std::deque<Outgoing> mHeld;   // acknowledgements held back
    std::deque<Outgoing> mQueue;  // waiting for their due time or for the socket
    std::vector<Outgoing> mInFlight;
    std::vector<boost::asio::const_buffer> mBuffers;
    size_t mQueuedBytes = 0;
    Clock::time_point mLastDue{};
    Clock::time_point mTimerAt = Clock::time_point::max();
    bool mWriting = false;
    bool mFlushRequested = false;
    bool mUrgentRequested = false;
    bool mClosed = false;
    Clock::time_point mOpenedAt = Clock::now();
    Clock::time_point mPartialSince = Clock::time_point::max();
};

}  // namespace server
