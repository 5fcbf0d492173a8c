#pragma once

// The development game server: one io_context on the calling thread, an
// acceptor, one Connection per client and the Lobby ticking every
// LOGIC_FRAMETIME. Start binds; Run serves until Stop.

#include "server/accept_backoff.h"
#include "server/arena.h"
#include "server/connection.h"
#include "server/feedback_endpoint.h"
#include "server/lobby.h"
#include "server/server_options.h"
#include "server/ws_listener.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace server {

struct ServerStats {
    uint64_t mAcks = 0;
    // Time from reading a move to writing its acknowledgement, seconds.
    double mAckP50 = 0.0;
    double mAckP99 = 0.0;
    double mAckMax = 0.0;
    // CPU time of the thread that ran the server, seconds (valid after Run).
    double mCpuSeconds = 0.0;
    uint64_t mConnections = 0;
    // Writes handed to client sockets.
    uint64_t mWrites = 0;
};

class GameServer final : public Outbox, public Connection::Host, public WsListener::Host {
public:
    GameServer(const ServerOptions& options, Arena arena);
    ~GameServer() override;

    // Binds and listens; false with the reason when the address is unusable.
    bool Start(std::string& error);
    // Serves until Stop (or a signal, after StopOnSignals). Call once.
    void Run();
    // Safe from any thread.
    void Stop();
    void StopOnSignals();

    uint16_t Port() const { return mPort; }
    // The WebSocket listener's port, 0 without one; whether it speaks wss://.
    uint16_t WsPort() const { return mWsListener ? mWsListener->Port() : 0; }
    bool WsSecure() const { return mWsListener && mWsListener->Secure(); }
    // The feedback endpoint's port, 0 without one.
    uint16_t FeedbackPort() const { return mFeedback ? mFeedback->Port() : 0; }
    const std::string& Host() const { return mOptions.mHost; }
    // Read after Run has returned.
    ServerStats Stats() const;
    // With mManualTime, from another thread while Run serves: runs `seconds`
    // of the world in whole ticks and sends what they queued. Returns once
    // they have run; false when they did not within a few seconds.
    bool AdvanceTime(double seconds);

    // Outbox
    void Send(SessionId session, const Frame& frame, FrameKind kind) override;
    void Drop(SessionId session, std::string_view reason) override;

private:
    void OnFrame(Connection& connection, std::span<const uint8_t> payload, Clock::time_point received) override;
    void OnClosed(SessionId session) override;
    void OnAckWritten(Clock::duration elapsed) override;
    SessionId OnWsConnect() override;
    void OnWsFrame(SessionId session, std::span<const uint8_t> payload, Clock::time_point received) override;
    void OnWsClosed(SessionId session) override;
    bool AtConnectionLimit() override;
    void OnWsSocketClosed() override;
    void OnSocketWrite() override { ++mWrites; }
    void RequestFlush(const std::shared_ptr<Connection>& connection, bool urgent) override;
    void OnReadBatchEnd() override;
    // What a connection has to send goes out in one write: every
    // mOptions.mWriteTicks ticks, replies at the end of their read batch
    // (with 0, everything at the end of its read batch or tick).
    void Flush(std::vector<std::shared_ptr<Connection>>& pending);
    void PostFlush();
    void Accept();
    void Admit(boost::asio::ip::tcp::socket socket);
    // Both listeners' sockets, upgrades under way among them.
    size_t OpenConnections() const;
    // After a close: a listener that stopped at the limit accepts again.
    void ResumeAccepting();
    void ScheduleTick();
    void RunTick(double dt);
    void ScheduleSweep();
    // Closes connections that never joined in time or stopped mid-frame.
    void Sweep(Clock::time_point now);

    ServerOptions mOptions;
    Arena mArena;
    boost::asio::io_context mIo;
    boost::asio::ip::tcp::acceptor mAcceptor;
    boost::asio::steady_timer mTickTimer;
    boost::asio::steady_timer mSweepTimer;
    AcceptBackoff mAcceptBackoff;
    // Not accepting: the connection limit is reached.
    bool mAcceptPaused = false;
    // Accepted as the limit was reached through the other door; served first.
    std::optional<boost::asio::ip::tcp::socket> mParked;
    bool mLimitLogged = false;
    bool mAccepting = false;
    std::optional<boost::asio::signal_set> mSignals;
    Lobby mLobby;
    NetConditions mConditions;
    std::unordered_map<SessionId, std::shared_ptr<Connection>> mConnections;
    SessionId mNextSession = 1;
    uint16_t mPort = 0;
    Clock::time_point mNextTick{};
    Clock::time_point mLastTick{};
    Clock::time_point mCurrentReceived{};
    // Match time runs from the last tick; a frame read since came this much after it.
    double SinceTick(Clock::time_point received) const;
    bool mStopping = false;
    std::vector<std::shared_ptr<Connection>> mToFlush, mToFlushNow, mFlushing;
    bool mFlushPosted = false;
    uint64_t mTicks = 0;

    // Acknowledgement latency in 1-microsecond buckets up to 50 ms.
    static constexpr size_t kBuckets = 50000;
    std::unique_ptr<std::array<uint64_t, kBuckets>> mAckHistogram;
    uint64_t mAckOverflow = 0;
    uint64_t mAcks = 0;
    uint64_t mWrites = 0;
    double mAckMax = 0.0;
    double mCpuSeconds = 0.0;
    uint64_t mConnectionCount = 0;
    std::unique_ptr<WsListener> mWsListener;
    std::unique_ptr<FeedbackEndpoint> mFeedback;
};

}  // namespace server
