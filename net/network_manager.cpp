#include "net/network_manager.h"

#include <algorithm>
#include <array>
#include <boost/asio/bind_allocator.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <cassert>
#include <optional>
#include <thread>

#include "engine/core/log.h"
#include "net/io_service.h"
#include "net/post_slot.h"
#include "net/transport_clock.h"

namespace net {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view kTag = "net";

// One TCP socket with the strand its completions and its owner's posts run on.
struct Connection {
    explicit Connection(asio::io_context& io) : strand(asio::make_strand(io)), socket(strand) {}
    asio::strand<asio::io_context::executor_type> strand;
    tcp::socket socket;
    std::vector<tcp::endpoint> endpoints;
    size_t nextEndpoint = 0;
};
using ConnectionPtr = std::shared_ptr<Connection>;

struct State {
    // Guards the identity of the current socket together with everything a
    // completion may touch after checking it: the send queue's reader side,
    // the receive queue's writer side, mSending and mState changes made on
    // error paths. Recursive because subscribers of the events raised under
    // it may call Connect or Close.
    std::recursive_mutex mutex;
    ConnectionPtr socket;
    std::atomic<bool> hasSocket{false};
    std::atomic<int32_t> state{enSocketState_Begin};
    std::atomic<bool> sending{false};

    CircleQueue sendQueue{NetworkManager::kQueueSize};
    // Receives go straight into its free room (two buffers where the room
    // wraps) and the main thread hands out runs of its storage: no copy
    // on the way in or out.
    CircleQueue receiveQueue{NetworkManager::kQueueSize};

    // With less room than one chunk in the receive queue no receive is
    // started (io thread, under the mutex) until the main thread has
    // drained it; receiveStalled asks the main thread to say when.
    bool receivePaused = false;
    std::atomic<bool> receiveStalled{false};

    // Connect may run on the completion thread while the main thread reads
    // the receive queue, so it cannot empty that queue itself. It records
    // where the old stream ends instead, and the reader drops up to there.
    std::atomic<uint32_t> resetEpoch{0};
    std::atomic<int32_t> resetMark{0};
    uint32_t appliedEpoch = 0;  // main thread
    bool delivering = false;    // main thread: mReceiveEvent is being raised

    PostSlot sendPost;

    // How many connect or closed events the io thread is raising, with the
    // mutex held. Their subscribers may take long (a reconnect resolves a
    // host name there), so the frame pump does not wait for the mutex then.
    std::atomic<int> raising{0};

    // When the latest bytes came off the socket (io thread), and how long
    // before their hand-over the bytes being handed on now arrived (main
    // thread, during the receive event; zero otherwise).
    std::atomic<std::chrono::steady_clock::rep> lastReceive{0};
    double deliveryLateness = 0.0;
};

State& S() {
    static State* state = new State;  // never destroyed: the io thread may outlive main
    return *state;
}

NetworkManager::Clock::time_point Now() { return TransportClock::Now(); }

// Subscribers run on the completion thread; one that throws must not leave
// the connection half handled.
template <typename E, typename... A>
void RaiseSafely(const E& event, std::string_view name, A... args) {
    auto& raising = S().raising;
    raising.fetch_add(1);
    try {
        event.Raise(args...);
    } catch (const std::exception& e) {
        engine::Log::Error(kTag, "{} subscriber failed: {}", name, e.what());
    } catch (...) {
        engine::Log::Error(kTag, "{} subscriber failed", name);
    }
    raising.fetch_sub(1);
}

// Main thread, from the frame pump: takes the mutex unless the io thread
// holds it to raise an event, in which case the pump leaves its work for a
// later frame. Other holders only keep it for a moment.
bool LockForPump(std::unique_lock<std::recursive_mutex>& lock) {
    while (!lock.try_lock()) {
        if (S().raising.load() > 0) return false;
        std::this_thread::yield();
    }
    return true;
}

bool IsCurrent(const ConnectionPtr& conn) {
    return S().socket == conn && conn != nullptr;
}

void CloseSocket(Connection& conn) {
    boost::system::error_code ec;
    conn.socket.close(ec);
}

void PostClose(const ConnectionPtr& conn) {
    asio::post(conn->strand, [conn] { CloseSocket(*conn); });
}

// Error path of a completion: close the socket that failed. A subscriber of
// the event raised before may already have made a new one current; that one
// is left alone.
void CloseFailed(const ConnectionPtr& conn) {
    auto& s = S();
    {
        std::lock_guard lock(s.mutex);
        if (s.socket == conn) {
            s.socket.reset();
            s.hasSocket.store(false);
        }
    }
    CloseSocket(*conn);
}

void OpenSocket(Connection& conn) {
    boost::system::error_code ec;
    conn.socket.open(tcp::v4(), ec);
    if (!ec) conn.socket.set_option(tcp::no_delay(true), ec);
    if (ec) engine::Log::Error(kTag, "socket open failed: {}", ec.message());
}

void StartReceive(const ConnectionPtr& conn);
void OnConnectCallback(const ConnectionPtr& conn, const boost::system::error_code& ec);

// Tries the resolved addresses in order until one accepts.
void TryNextEndpoint(const ConnectionPtr& conn) {
    const tcp::endpoint& ep = conn->endpoints[conn->nextEndpoint++];
    if (!conn->socket.is_open()) OpenSocket(*conn);
    conn->socket.async_connect(
        ep, [conn](const boost::system::error_code& ec) { OnConnectCallback(conn, ec); });
}

void OnConnectCallback(const ConnectionPtr& conn, const boost::system::error_code& ec) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!IsCurrent(conn)) return;
    if (!ec) {
        s.state.store(enSocketState_Connected);
        RaiseSafely(NetworkManager::mConnectedEvent, "connect", true);
        // A subscriber may have reconnected or closed from inside the event.
        if (IsCurrent(conn)) StartReceive(conn);
        return;
    }
    if (conn->nextEndpoint < conn->endpoints.size()) {
        CloseSocket(*conn);
        TryNextEndpoint(conn);
        return;
    }
    // The address tells a reader which server the client was pointed at.
    const tcp::endpoint& last = conn->endpoints[conn->nextEndpoint - 1];
    engine::Log::Error(kTag, "Connect fail|{} ({}:{})", ec.message(), last.address().to_string(), last.port());
    s.state.store(enSocketState_Error);
    RaiseSafely(NetworkManager::mConnectedEvent, "connect", false);
    CloseFailed(conn);
}

void OnConnectionLost(const ConnectionPtr& conn, std::string_view what, std::string_view reason,
                      engine::LogLevel level = engine::LogLevel::Error) {
    auto& s = S();
    engine::Log::Write(level, kTag, fmt::format("{} fail|{}", what, reason));
    s.state.store(enSocketState_Error);
    RaiseSafely(NetworkManager::mClosedEvent, "close");
    CloseFailed(conn);
}

void RecvCallBack(const ConnectionPtr& conn, const boost::system::error_code& ec, size_t n) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!IsCurrent(conn)) return;
    // The peer's orderly close (end of stream, or a receive of 0 bytes) is
    // how a server ends a connection; only a failure is an error.
    if (ec == asio::error::eof || (!ec && n == 0))
        return OnConnectionLost(conn, "Receive", "connection closed by peer", engine::LogLevel::Info);
    if (ec) return OnConnectionLost(conn, "Receive", ec.message());
    // The bytes are in the queue's storage already: publish them.
    s.lastReceive.store(Now().time_since_epoch().count(), std::memory_order_relaxed);
    s.receiveQueue.Commit(static_cast<int>(n));
    StartReceive(conn);
}

// Io thread, under the mutex. NOTE: the buffers are the receive queue's
// free room, shared by every socket in turn. A replaced socket's read can
// no longer write there once its close has run, and its close is always
// queued before the next socket's connect starts (one io thread, handlers
// in order), so a new socket's bytes are never overwritten by an old one's.
void StartReceive(const ConnectionPtr& conn) {
    auto& s = S();
    const auto room = s.receiveQueue.GetFreeSpans();
    if (room.Size() < NetworkManager::kChunkSize) {
        s.receivePaused = true;
        s.receiveStalled.store(true, std::memory_order_release);
        engine::Log::Debug(kTag, "receive queue full, waiting for room");
        return;
    }
    // At most what one frame pump hands on: a bigger read only writes
    // further into memory that has left the cache by the time it is read.
    constexpr size_t kMaxRead = NetworkManager::kMaxPumpBytes;
    const size_t first = std::min(room.first.size(), kMaxRead);
    const size_t second = std::min(room.second.size(), kMaxRead - first);
    const std::array<asio::mutable_buffer, 2> buffers{asio::buffer(room.first.data(), first),
                                                      asio::buffer(room.second.data(), second)};
    conn->socket.async_read_some(
        buffers, [conn](const boost::system::error_code& ec, size_t n) { RecvCallBack(conn, ec, n); });
}

// Io thread: receives again once the main thread has made room.
void ResumeReceive(const ConnectionPtr& conn) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!IsCurrent(conn) || !s.receivePaused) return;
    s.receivePaused = false;
    StartReceive(conn);
}

void OnSendCallback(const ConnectionPtr& conn, const boost::system::error_code& ec, size_t sent) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.socket) {
        s.sending.store(false);
        return;
    }
    if (!IsCurrent(conn)) return;
    if (ec) {
        s.sending.store(false);
        return OnConnectionLost(conn, "Send", ec.message());
    }
    int n = static_cast<int>(sent);
    s.sendQueue.PopData(nullptr, 0, n);
    s.sending.store(false);
}

void StartSend(const ConnectionPtr& conn) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.socket) {
        s.sending.store(false);
        return;
    }
    if (!IsCurrent(conn)) return;
    // Only the contiguous run up to the end of the storage; what wrapped to
    // the front goes in a later frame.
    const int r = s.sendQueue.GetReadPos();
    const int size = std::min(s.sendQueue.GetDataSize(), s.sendQueue.GetSpace() - r);
    conn->socket.async_write_some(
        asio::buffer(s.sendQueue.GetBuffer() + r, static_cast<size_t>(size)),
        [conn](const boost::system::error_code& ec, size_t sent) {
            OnSendCallback(conn, ec, sent);
        });
}

// Main thread (the receive queue's reader): drops what is left of streams
// that a Connect has ended, then tells the readers of the stream.
void ApplyStreamReset() {
    auto& s = S();
    const uint32_t epoch = s.resetEpoch.load(std::memory_order_acquire);
    if (epoch == s.appliedEpoch) return;
    s.appliedEpoch = epoch;
    const int mark = s.resetMark.load(std::memory_order_relaxed);
    const int n0 = s.receiveQueue.GetSpace();
    int drop = (mark - s.receiveQueue.GetReadPos() + n0) % n0;
    drop = std::min(drop, s.receiveQueue.GetDataSize());
    s.receiveQueue.PopData(nullptr, 0, drop);
    NetworkManager::mStreamResetEvent.Raise();
}

// Steps 1 to 4 of a connect: drop the old socket and its bytes, make the new one.
ConnectionPtr BeginConnect() {
    auto& s = S();
    auto& io = IoService::Instance();
    auto conn = std::make_shared<Connection>(io.Context());
    OpenSocket(*conn);
    {
        std::lock_guard lock(s.mutex);
        if (s.socket) PostClose(s.socket);
        // Dropping from the send queue is its reader's move; the reader (the
        // send completion) is shut out by the mutex.
        int queued = s.sendQueue.GetDataSize();
        s.sendQueue.PopData(nullptr, 0, queued);
        s.resetMark.store(s.receiveQueue.GetWritePos(), std::memory_order_relaxed);
        s.resetEpoch.fetch_add(1, std::memory_order_release);
        s.receivePaused = false;
        s.receiveStalled.store(false);
        s.socket = conn;
        s.hasSocket.store(true);
        s.sending.store(false);
        s.state.store(enSocketState_Connecting);
    }
    if (!io.IsIoThread()) ApplyStreamReset();
    return conn;
}

void StartConnect(const ConnectionPtr& conn, const std::vector<IPAddress>& address, int iPort) {
    for (const auto& a : address)
        conn->endpoints.emplace_back(a, static_cast<unsigned short>(iPort));
    asio::post(conn->strand, [conn] {
        std::lock_guard lock(S().mutex);
        if (IsCurrent(conn)) TryNextEndpoint(conn);
    });
}

}  // namespace

bool NetworkManager::Resolve(const std::string& strHost, std::vector<IPAddress>& out) {
    out.clear();
    if (strHost.empty()) {
        engine::Log::Error(kTag, "Resolve fail|no address given");
        return false;
    }
    boost::system::error_code ec;
    const auto v4 = asio::ip::make_address_v4(strHost, ec);
    if (!ec) {
        out.emplace_back(v4);
        return true;
    }
    tcp::resolver resolver(IoService::Instance().Context());
    const auto results = resolver.resolve(tcp::v4(), strHost, "", ec);
    if (!ec) {
        for (const auto& r : results) {
            const auto a = r.endpoint().address();
            if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
        }
    }
    if (ec || out.empty()) {
        engine::Log::Error(kTag, "Resolve fail|{}|{}", strHost,
                           ec ? ec.message() : "no IPv4 address");
        out.clear();
        return false;
    }
    return true;
}

void NetworkManager::Connect(const std::string& strIP, int iPort) {
    auto conn = BeginConnect();
    std::vector<IPAddress> address;
    if (!Resolve(strIP, address)) return;
    StartConnect(conn, address, iPort);
}

void NetworkManager::Connect(const std::vector<IPAddress>& address, int iPort) {
    auto conn = BeginConnect();
    if (address.empty()) {
        engine::Log::Error(kTag, "Connect fail|empty address list");
        return;
    }
    StartConnect(conn, address, iPort);
}

bool NetworkManager::SendData(const uint8_t* data, int iBegin, int iLen) {
    if (S().sendQueue.PushData(data, iBegin, iLen)) return true;
    engine::Log::Error(kTag, "Data Overflow");
    return false;
}

double NetworkManager::DeliveryLateness() { return S().deliveryLateness; }

void NetworkManager::SetClock(Clock::time_point (*now)()) { TransportClock::Set(now); }

void NetworkManager::RunNetwork() {
    ProcessRcv();
    ProcessSend();
}

void NetworkManager::ProcessRcv() {
    auto& s = S();
    // Bytes being delivered stay in the queue until their receivers return;
    // a pump from inside a receiver would hand them out again. The outer
    // pump delivers what follows, in order.
    if (s.delivering) return;
    ApplyStreamReset();
    // Read from the clock only once there is something to deliver: most
    // pumps find nothing.
    std::chrono::steady_clock::time_point start{};
    int delivered = 0;
    for (;;) {
        if (!s.hasSocket.load() || s.state.load() != enSocketState_Connected) break;
        if (delivered >= kMaxPumpBytes ||
            (delivered > 0 && Now() - start >= kMaxPumpTime)) {
            break;
        }
        const uint32_t epoch = s.resetEpoch.load(std::memory_order_acquire);
        if (epoch != s.appliedEpoch) {
            ApplyStreamReset();
            continue;
        }
        // Handed out where they lie: a run of the storage, up to its end.
        CircleQueue& q = s.receiveQueue;
        const int r = q.GetReadPos();
        const int n = static_cast<int>(q.PeekSpans(std::min(kChunkSize, kMaxPumpBytes - delivered)).first.size());
        if (n == 0) break;
        // Bytes of a connection made after the peek began would show a new
        // epoch here; only bytes of the stream already applied are delivered.
        if (s.resetEpoch.load(std::memory_order_acquire) != epoch) continue;
        const auto now = Now();
        if (delivered == 0) start = now;
        delivered += n;
        // The run may hold bytes older than the latest receive, never newer.
        const std::chrono::steady_clock::time_point arrived{
            std::chrono::steady_clock::duration{s.lastReceive.load(std::memory_order_relaxed)}};
        s.deliveryLateness = std::max(0.0, std::chrono::duration<double>(now - arrived).count());
        // Consumed once the receivers are done with them (the io thread may
        // write into consumed room at once), unless a reset applied
        // meanwhile (a Connect made by a receiver) has dropped them already.
        auto consume = [&] {
            if (s.appliedEpoch == epoch) q.Consume(n);
        };
        s.delivering = true;
        try {
            mReceiveEvent.Raise(q.GetBuffer(), r, n);
        } catch (...) {
            s.delivering = false;
            s.deliveryLateness = 0.0;
            consume();
            throw;
        }
        s.delivering = false;
        s.deliveryLateness = 0.0;
        consume();
    }
    if (s.receiveStalled.load(std::memory_order_relaxed) &&
        s.receiveStalled.exchange(false, std::memory_order_acq_rel)) {
        std::unique_lock lock(s.mutex, std::defer_lock);
        if (!LockForPump(lock)) {
            s.receiveStalled.store(true, std::memory_order_release);  // next frame
        } else if (s.socket) {
            auto conn = s.socket;
            asio::post(conn->strand, [conn] { ResumeReceive(conn); });
        }
    }
}

void NetworkManager::ProcessSend() {
    auto& s = S();
    // NOTE: the completion thread holds the mutex while it raises the
    // connect and closed events, and a subscriber that reconnects to a host
    // name resolves it there, which may take seconds. The frame loop does
    // not wait for that: the bytes go with a later frame.
    // Most frames have nothing to send: that needs no lock to see.
    if (!s.hasSocket.load() || s.state.load() != enSocketState_Connected || s.sending.load() ||
        s.sendQueue.GetDataSize() == 0) {
        return;
    }
    std::unique_lock lock(s.mutex, std::defer_lock);
    if (!LockForPump(lock)) return;
    if (!s.socket || s.state.load() != enSocketState_Connected || s.sendQueue.GetDataSize() == 0 ||
        s.sending.load()) {
        return;
    }
    s.sending.store(true);
    auto conn = s.socket;
    asio::post(conn->strand, asio::bind_allocator(PostSlot::Allocator<void>(&s.sendPost),
                                                  [conn] { StartSend(conn); }));
}

bool NetworkManager::Abort(std::string_view reason) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.socket) return false;
    const ConnectionPtr conn = s.socket;  // outlives the reset of s.socket
    OnConnectionLost(conn, "Close", reason, engine::LogLevel::Warning);
    return true;
}

void NetworkManager::Close() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.socket) return;
    PostClose(s.socket);
    s.socket.reset();
    s.hasSocket.store(false);
}

enSocketState NetworkManager::State() {
    return static_cast<enSocketState>(S().state.load());
}
bool NetworkManager::HasSocket() {
    return S().hasSocket.load();
}
bool NetworkManager::IsSending() {
    return S().sending.load();
}
CircleQueue& NetworkManager::SendQueue() {
    return S().sendQueue;
}
CircleQueue& NetworkManager::ReceiveQueue() {
    return S().receiveQueue;
}

void NetworkManager::Reset() {
    auto& s = S();
    {
        std::lock_guard lock(s.mutex);
        s.socket.reset();
        s.hasSocket.store(false);
    }
    // Destroys every pending handler, and with them the sockets they hold.
    IoService::Instance().Restart();
    std::lock_guard lock(s.mutex);
    s.sendQueue.Clear();
    s.receiveQueue.Clear();
    s.receivePaused = false;
    s.receiveStalled.store(false);
    s.resetEpoch.store(0);
    s.resetMark.store(0);
    s.appliedEpoch = 0;
    s.delivering = false;
    s.sending.store(false);
    s.state.store(enSocketState_Begin);
    TransportClock::Set(nullptr);
    mConnectedEvent.Clear();
    mReceiveEvent.Clear();
    mClosedEvent.Clear();
    mStreamResetEvent.Clear();
    std::lock_guard selectLock(mSelectEventLock);
    mSelectAddressEvent.Clear();
}

}  // namespace net
