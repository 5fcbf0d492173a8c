/*
 * Carries frames between one TCP client and the host. Incoming bytes go through the FrameReader to
 * OnFrame; outgoing frames pass from Send into the queue, acknowledgements by way of a holding
 * queue if a delay is set, and Pump writes those that are due. At most one read and one write are
 * outstanding, and their completion handlers start the next. The handlers own a shared pointer to
 * the connection, so it outlives its removal by the host until the last of them has run.
 */
#include "server/connection.h"

#include "engine/core/log.h"
#include "server/game_rules.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>

namespace server {

using engine::Log;
namespace asio = boost::asio;

namespace {
constexpr std::string_view kTag = "net";
constexpr size_t kMaxFramesPerWrite = 64;
}  // namespace

// mTimer takes its executor from mSocket, so mSocket must stay declared before it. Reading waits
// for Start, because shared_from_this needs the owning shared_ptr to exist.
Connection::Connection(asio::ip::tcp::socket socket, SessionId id, Host& host, const NetConditions& conditions,
                       uint32_t seed)
    : mSocket(std::move(socket)), mTimer(mSocket.get_executor()), mId(id), mHost(host), mConditions(conditions),
      mRng(seed), mReader(kMaxPayloadBytes) {}

void Connection::Start() {
    boost::system::error_code ec;
    mSocket.set_option(asio::ip::tcp::no_delay(true), ec);
    // Little kernel buffering, so that a client that does not read shows soon.
    mSocket.set_option(asio::socket_base::send_buffer_size(256 * 1024), ec);
    Read();
}

void Connection::Read() {
    mSocket.async_read_some(asio::buffer(mReadBuffer), [self = shared_from_this()](boost::system::error_code ec, size_t n) {
        if (self->mClosed) return;
        if (ec) {
            self->Close(ec == asio::error::eof ? "" : ec.message());
            return;
        }
        const Clock::time_point received = Clock::now();
        self->mReader.Append(std::span<const uint8_t>(self->mReadBuffer.data(), n));
        std::span<const uint8_t> payload;
        // OnFrame may close this connection, so the flag is tested before each frame is cut.
        while (!self->mClosed) {
            const FrameReader::Result r = self->mReader.Next(payload);
            if (r == FrameReader::Result::NeedMore) break;
            if (r == FrameReader::Result::Malformed) {
                // The length field is the only way to find the next frame.
                self->Close("malformed frame length");
                return;
            }
            self->mPartialSince = Clock::time_point::max();
            self->mHost.OnFrame(*self, payload, received);
        }
        // Runs even if a frame closed this connection, because the batch may have queued replies
        // on others.
        self->mHost.OnReadBatchEnd();
        // The clock of an unfinished frame starts with its first bytes and later ones do not
        // restart it: half a frame at 0 s and one more byte at 5 s still count from 0 s.
        if (self->mReader.Buffered() == 0) {
            self->mPartialSince = Clock::time_point::max();
        } else if (self->mPartialSince == Clock::time_point::max()) {
            self->mPartialSince = received;
        }
        if (!self->mClosed) self->Read();
    });
}

void Connection::Send(const Frame& frame, FrameKind kind, Clock::time_point received) {
    if (mClosed || !frame) return;
    // Charged before the check, so the frame that crosses the limit is not queued. Frames being
    // written keep counting until their write completes.
    mQueuedBytes += Cost(frame);
    if (mQueuedBytes > kMaxQueuedBytes) {
        Close("send queue overflow (the client does not read)");
        return;
    }
    const Clock::time_point now = Clock::now();
    Outgoing out{frame, now, kind == FrameKind::Ack, received};
    // The delay is the same for each acknowledgement, so mHeld stays sorted by due time and Pump
    // need only look at its front.
    if (out.mAck && mConditions.mAckDelay.count() > 0) {
        out.mDue = now + mConditions.mAckDelay;
        mHeld.push_back(std::move(out));
    } else {
        Enqueue(std::move(out));
    }
    const bool urgent = kind == FrameKind::Reply;
    bool& requested = urgent ? mUrgentRequested : mFlushRequested;
    if (requested) return;
    // Set before the call: the default RequestFlush runs Flush at once, which clears the flags.
    // Set afterwards, it would stay true and later sends would request nothing.
    requested = true;
    mHost.RequestFlush(shared_from_this(), urgent);
}

void Connection::Flush() {
    mFlushRequested = false;
    mUrgentRequested = false;
    Pump();
}

void Connection::Enqueue(Outgoing out) {
    if (mConditions.mLatency.count() > 0 || mConditions.mJitter.count() > 0) {
        auto delay = mConditions.mLatency;
        if (mConditions.mJitter.count() > 0) {
            delay += std::chrono::microseconds(
                std::uniform_int_distribution<int64_t>(0, mConditions.mJitter.count())(mRng));
        }
        // Never before an earlier frame: the stream keeps its order.
        out.mDue = std::max(out.mDue + delay, mLastDue);
        mLastDue = out.mDue;
    }
    mQueue.push_back(std::move(out));
}

void Connection::Pump() {
    if (mClosed) return;
    const Clock::time_point now = Clock::now();
    while (!mHeld.empty() && mHeld.front().mDue <= now) {
        Enqueue(std::move(mHeld.front()));
        mHeld.pop_front();
    }
    if (!mWriting) Write(now);
    Clock::time_point next = Clock::time_point::max();
    if (!mHeld.empty()) next = mHeld.front().mDue;
    // While a write is in flight the queue needs no timer, as the write's handler pumps again.
    if (!mWriting && !mQueue.empty()) next = std::min(next, mQueue.front().mDue);
    if (next != Clock::time_point::max()) ArmTimer(next);
}

void Connection::ArmTimer(Clock::time_point at) {
    if (mTimerAt <= at && mTimerAt > Clock::now()) return;  // an earlier wake-up is pending
    mTimerAt = at;
    // Moving the expiry cancels the wait already pending, whose handler then sees
    // operation_aborted and returns.
    mTimer.expires_at(at);
    mTimer.async_wait([self = shared_from_this()](boost::system::error_code ec) {
        if (ec == asio::error::operation_aborted || self->mClosed) return;
        self->mTimerAt = Clock::time_point::max();
        self->Pump();
    });
}

void Connection::Write(Clock::time_point now) {
    mInFlight.clear();
    mBuffers.clear();
    while (!mQueue.empty() && mQueue.front().mDue <= now && mInFlight.size() < kMaxFramesPerWrite) {
        // mInFlight owns the frames until the write's handler runs, because the buffers only point
        // into their strings. If 150 frames are due, successive writes take 64, 64 and 22.
        mInFlight.push_back(std::move(mQueue.front()));
        mQueue.pop_front();
    }
    if (mInFlight.empty()) return;
    for (const Outgoing& o : mInFlight) {
        mBuffers.emplace_back(asio::buffer(*o.mFrame));
        if (o.mAck) mHost.OnAckWritten(now - o.mReceived);
    }
    mWriting = true;
    mHost.OnSocketWrite();
    asio::async_write(mSocket, mBuffers, [self = shared_from_this()](boost::system::error_code ec, size_t) {
        self->mWriting = false;
        for (const Outgoing& o : self->mInFlight) self->mQueuedBytes -= Cost(o.mFrame);
        self->mInFlight.clear();
        if (self->mClosed) return;
        if (ec) {
            self->Close(ec.message());
            return;
        }
        self->Pump();
    });
}

void Connection::Close(std::string_view reason) {
    if (mClosed) return;
    mClosed = true;
    if (reason.empty()) Log::Info(kTag, "client {} disconnected", mId);
    else Log::Warning(kTag, "client {} dropped: {}", mId, reason);
    boost::system::error_code ec;
    mSocket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    mSocket.close(ec);
    mTimer.cancel();
    // mInFlight is left alone, since a pending write may still refer to its strings; that write's
    // handler clears it.
    mHeld.clear();
    mQueue.clear();
    // Posted because the caller may be walking the host's connections, as GameServer::Stop does,
    // and OnClosed erases from that map.
    asio::post(mSocket.get_executor(), [self = shared_from_this()] { self->mHost.OnClosed(self->mId); });
}

}  // namespace server
