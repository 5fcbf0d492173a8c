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
    // Reads never wait: Read waits for the socket to become readable first.
    mSocket.non_blocking(true, ec);
    Read();
}

// One read per wake-up. async_read_some would try a read as soon as it is
// started, after every batch, and on a connection that sends a move a
// frame that finds nothing half the time; waiting first, then reading
// what is there, costs one system call per batch.
// NOTE: the readiness wait is edge-triggered; no readiness is missed
// because the server runs on one thread: the wait is registered before
// the handler that read the socket returns, so before the next poll.
void Connection::Read() {
    mSocket.async_wait(asio::socket_base::wait_read, [self = shared_from_this()](boost::system::error_code ec) {
        if (self->mClosed) return;
        if (ec) {
            self->Close(ec.message());
            return;
        }
        self->OnReadable();
    });
}

void Connection::OnReadable() {
    for (;;) {
        boost::system::error_code ec;
        const size_t n = mSocket.read_some(asio::buffer(mReadBuffer), ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) break;  // woken for nothing
        if (ec) {
            Close(ec == asio::error::eof ? "" : ec.message());
            return;
        }
        OnBytes(n);
        if (mClosed) return;
        // A full buffer may have left more behind.
        if (n < mReadBuffer.size()) break;
    }
    Read();
}

void Connection::OnBytes(size_t n) {
    const Clock::time_point received = Clock::now();
    mReader.Append(std::span<const uint8_t>(mReadBuffer.data(), n));
    std::span<const uint8_t> payload;
    while (!mClosed) {
        const FrameReader::Result r = mReader.Next(payload);
        if (r == FrameReader::Result::NeedMore) break;
        if (r == FrameReader::Result::Malformed) {
            // The length field is the only way to find the next frame.
            Close("malformed frame length");
            return;
        }
        mPartialSince = Clock::time_point::max();
        mHost.OnFrame(*this, payload, received);
    }
    mHost.OnReadBatchEnd();
    if (mReader.Buffered() == 0) {
        mPartialSince = Clock::time_point::max();
    } else if (mPartialSince == Clock::time_point::max()) {
        mPartialSince = received;
    }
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
    while (!mWriting && !mClosed && Write(now)) {
    }
    if (mClosed) return;
    Clock::time_point next = Clock::time_point::max();
    if (!mHeld.empty()) next = mHeld.front().mDue;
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

bool Connection::Write(Clock::time_point now) {
    mInFlight.clear();
    mBuffers.clear();
    while (!mQueue.empty() && mQueue.front().mDue <= now && mInFlight.size() < kMaxFramesPerWrite) {
        mInFlight.push_back(std::move(mQueue.front()));
        mQueue.pop_front();
    }
    if (mInFlight.empty()) return false;
    size_t total = 0;
    for (const Outgoing& o : mInFlight) {
        mBuffers.emplace_back(asio::buffer(*o.mFrame));
        total += o.mFrame->size();
        if (o.mAck) mHost.OnAckWritten(now - o.mReceived);
    }
    mHost.OnSocketWrite();
    // Mostly the socket takes it all at once: sent here, with no completion
    // to wait for before the next write. What it does not take waits for
    // room in the socket.
    boost::system::error_code ec;
    const size_t sent = mSocket.write_some(mBuffers, ec);
    if (ec && ec != asio::error::would_block && ec != asio::error::try_again) {
        WriteDone();
        Close(ec.message());
        return false;
    }
    if (!ec && sent == total) {
        WriteDone();
        return true;
    }
    size_t skip = ec ? 0 : sent;
    auto first = mBuffers.begin();
    while (skip >= first->size()) {
        skip -= first->size();
        ++first;
    }
    *first += skip;
    mWriting = true;
    asio::async_write(mSocket, std::span<const asio::const_buffer>(&*first, static_cast<size_t>(mBuffers.end() - first)),
                      [self = shared_from_this()](boost::system::error_code e, size_t) {
                          self->mWriting = false;
                          self->WriteDone();
                          if (self->mClosed) return;
                          if (e) {
                              self->Close(e.message());
                              return;
                          }
                          self->Pump();
                      });
    return false;
}

void Connection::WriteDone() {
    for (const Outgoing& o : mInFlight) mQueuedBytes -= Cost(o.mFrame);
    mInFlight.clear();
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
