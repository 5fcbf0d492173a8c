/*
 * Ties sockets, timers and the lobby together on one io_context, so the handlers share state
 * without locks. TCP connections and the WebSocket listener both report here. Their frames go to
 * the lobby stamped with the time they were read, and the lobby answers through Send and Drop,
 * which find the session's transport. Sends collect in two flush lists, one for write ticks and
 * one for the end of the current work. Closing a socket frees a place under the common connection
 * limit and wakes whichever listener had paused. Start must succeed before Run, and Stats is read
 * after Run.
 */
#include "server/game_server.h"

#include "engine/core/log.h"
#include "server/listen.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <ctime>
#include <future>
#include <random>

namespace server {

using engine::Log;
namespace asio = boost::asio;

namespace {

constexpr std::string_view kTag = "server";
constexpr auto kTick = std::chrono::milliseconds(GSProto::LOGIC_FRAMETIME);

// Negative values become zero, so a timer armed with the result is due at once and a limit never
// turns negative.
Clock::duration Seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(s, 0.0)));
}

// Counts only the calling thread, so both readings that make up a difference must be taken on the
// same thread, as Run does.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Zero asks for a random seed; another value is kept, so a run can be repeated with the same match
// seeds.
uint64_t ChooseSeed(uint64_t seed) { return seed != 0 ? seed : std::random_device{}(); }

LobbyConfig MakeLobbyConfig(const ServerOptions& o) {
    LobbyConfig c;
    c.mMatch.mBots = o.mBots;
    c.mMatch.mMatchSeconds = o.mMatchSeconds;
    c.mMatch.mMaxPlayers = o.mMaxPlayers;
    c.mMatch.mBotsHuntHumans = o.mBotsHuntHumans;
    c.mMatch.mBotSkill = o.mBotSkill;
    c.mMatch.mSpawnProtectionSeconds = o.mSpawnProtectionSeconds;
    c.mSeed = ChooseSeed(o.mSeed);
    // Without a configured list, clients are told the host this server binds to. The choice comes
    // before empty names are erased, so a list of only empty names does not fall back to the host.
    c.mServerList = o.mServerList.empty() ? std::vector<std::string>{o.mHost} : o.mServerList;
    // `--server-list ""` names no server: a router with none to give.
    std::erase(c.mServerList, std::string{});
    return c;
}

}  // namespace

// The lobby keeps references to mArena and to this object, so mArena must be declared before
// mLobby, and the Lobby constructor must not call back: the connection map and the listeners are
// constructed after it.
GameServer::GameServer(const ServerOptions& options, Arena arena)
    : mOptions(options), mArena(std::move(arena)), mAcceptor(mIo), mTickTimer(mIo), mSweepTimer(mIo),
      mAcceptBackoff(mIo, "accept failed"),
      mLobby(mArena, *this, MakeLobbyConfig(options)),
      mAckHistogram(std::make_unique<std::array<uint64_t, kBuckets>>()) {
    mAckHistogram->fill(0);
    mConditions.mLatency = std::chrono::milliseconds(options.mLatencyMs);
    mConditions.mJitter = std::chrono::milliseconds(options.mJitterMs);
    mConditions.mAckDelay = std::chrono::milliseconds(options.mAckDelayMs);
}

GameServer::~GameServer() = default;

bool GameServer::Start(std::string& error) {
    if (!Listen(mAcceptor, mOptions.mHost, mOptions.mPort, "", error)) return false;
    // Asks the socket rather than the options, because port 0 lets the system pick one.
    mPort = mAcceptor.local_endpoint().port();
    if (mOptions.mWsPort) {
        mWsListener = std::make_unique<WsListener>(mIo, *this);
        if (!mWsListener->Start(mOptions.mHost, *mOptions.mWsPort, mOptions.mTlsCert, mOptions.mTlsKey, error)) {
            return false;
        }
    }
    if (mOptions.mFeedbackPort) {
        mFeedback = std::make_unique<FeedbackEndpoint>(mIo);
        if (!mFeedback->Start(mOptions.mHost, *mOptions.mFeedbackPort, error)) return false;
    }
    Accept();
    // Both tick times must be set before the first ScheduleTick, which waits for mNextTick and
    // measures from mLastTick.
    mLastTick = Clock::now();
    mNextTick = mLastTick + kTick;
    // With manual time no tick timer is armed and AdvanceTime alone moves the world. The sweep
    // below still runs on the real clock.
    if (!mOptions.mManualTime) ScheduleTick();
    ScheduleSweep();
    return true;
}

void GameServer::Run() {
    const double cpuStart = ThreadCpuSeconds();
    mIo.run();
    mCpuSeconds = ThreadCpuSeconds() - cpuStart;
}

// Everything happens in a posted handler, so the caller's thread never touches sockets or timers.
// Handlers that were already queued check mStopping and return without arming themselves again.
void GameServer::Stop() {
    asio::post(mIo, [this] {
        if (mStopping) return;
        mStopping = true;
        boost::system::error_code ec;
        mAcceptor.close(ec);
        mParked.reset();
        mTickTimer.cancel();
        mAcceptBackoff.Cancel();
        mSweepTimer.cancel();
        if (mSignals) mSignals->cancel(ec);
        if (mWsListener) mWsListener->Stop();
        if (mFeedback) mFeedback->Stop();
        for (auto& [id, connection] : mConnections) connection->Close("");
        // Let the closes post their notifications, then stop.
        asio::post(mIo, [this] { mIo.stop(); });
    });
}

void GameServer::StopOnSignals() {
    mSignals.emplace(mIo, SIGINT, SIGTERM);
    mSignals->async_wait([this](boost::system::error_code ec, int signal) {
        // Stop cancels this wait, which arrives here as an error and must not count as a signal.
        if (ec) return;
        Log::Info(kTag, "signal {}: stopping", signal);
        Stop();
    });
}

void GameServer::Accept() {
    // At most one async_accept is outstanding. Calls come from several places, such as the backoff
    // and a closing connection, and mAccepting turns the extra ones into no-ops.
    if (mStopping || mAccepting) return;
    // Waiting clients stay in the listen backlog until one closes.
    mAcceptPaused = AtConnectionLimit();
    if (mAcceptPaused) return;
    // The parked socket was accepted earlier, so it takes the free place before a new accept.
    // Accept then starts over, because admitting it may have reached the limit again.
    if (mParked) {
        Admit(std::move(*mParked));
        mParked.reset();
        return Accept();
    }
    mAccepting = true;
    mAcceptor.async_accept([this](boost::system::error_code ec, asio::ip::tcp::socket socket) {
        mAccepting = false;
        if (mStopping) return;
        if (ec) {
            // An aborted accept means the acceptor was closed, so it is not retried. Other errors
            // go to the backoff, which gets Accept as its retry, so a lasting failure does not
            // spin the loop.
            if (ec != asio::error::operation_aborted) mAcceptBackoff.Failed(ec, [this] { Accept(); });
            return;
        }
        mAcceptBackoff.Succeeded();
        // The WebSocket door took the last place meanwhile: this one waits,
        // unread, as it would have in the backlog.
        if (AtConnectionLimit()) {
            mParked.emplace(std::move(socket));
            mAcceptPaused = true;
            return;
        }
        Admit(std::move(socket));
        Accept();
    });
}

void GameServer::Admit(asio::ip::tcp::socket socket) {
    // TCP and WebSocket sessions draw from the same counter, so an id names one client across both
    // transports.
    const SessionId id = mNextSession++;
    auto connection = std::make_shared<Connection>(std::move(socket), id, *this, mConditions,
                                                   static_cast<uint32_t>(id * 2246822519u));
    // The connection is in the map and known to the lobby before Start, since the lobby ignores
    // frames from a session it does not know and Send could not find the connection.
    mConnections.emplace(id, connection);
    ++mConnectionCount;
    mLobby.OnConnect(id);
    connection->Start();
    Log::Debug(kTag, "client {} connected", id);
}

size_t GameServer::OpenConnections() const {
    return mConnections.size() + (mWsListener ? mWsListener->OpenSockets() : 0);
}

bool GameServer::AtConnectionLimit() {
    const size_t open = OpenConnections();
    const bool atLimit = open >= static_cast<size_t>(mOptions.mMaxConnections);
    // Warns once on reaching the limit; the flag clears when a later check finds a free place, so
    // the next time is logged again.
    if (atLimit && !mLimitLogged) Log::Warning(kTag, "{} connections: not accepting until one closes", open);
    mLimitLogged = atLimit;
    return atLimit;
}

void GameServer::ResumeAccepting() {
    // Calls Accept only if it had paused at the limit. After an accept error the backoff's own
    // retry is responsible.
    if (mAcceptPaused) Accept();
    if (mWsListener) mWsListener->Resume();
}

void GameServer::ScheduleSweep() {
    // Often enough that a limit is kept to within a quarter of it.
    const double period = std::clamp(std::min(mOptions.mJoinTimeoutSeconds, mOptions.mFrameTimeoutSeconds) / 4, 0.01, 1.0);
    mSweepTimer.expires_after(Seconds(period));
    mSweepTimer.async_wait([this](boost::system::error_code ec) {
        if (ec || mStopping) return;
        Sweep(Clock::now());
        ScheduleSweep();
    });
}

void GameServer::Sweep(Clock::time_point now) {
    const Clock::duration joinLimit = Seconds(mOptions.mJoinTimeoutSeconds);
    const Clock::duration frameLimit = Seconds(mOptions.mFrameTimeoutSeconds);
    for (const auto& [id, connection] : mConnections) {
        // A closed connection stays in the map until OnClosed removes it, and must not be dropped
        // a second time.
        if (connection->IsClosed()) continue;
        if (!mLobby.HasJoined(id) && now - connection->OpenedAt() > joinLimit) {
            // Drop only posts the close of a TCP connection, so the map does not change under this
            // loop.
            Drop(id, "no join in time");
        } else if (connection->PartialSince() != Clock::time_point::max() &&
                   now - connection->PartialSince() > frameLimit) {
            Drop(id, "stopped in the middle of a frame");
        }
    }
    if (mWsListener) {
        for (const auto& [id, openedAt] : mWsListener->Sessions()) {
            if (!mLobby.HasJoined(id) && now - openedAt > joinLimit) Drop(id, "no join in time");
        }
    }
}

void GameServer::ScheduleTick() {
    // Waits for an absolute time, so a handler that runs a little late does not push back the
    // ticks after it.
    mTickTimer.expires_at(mNextTick);
    mTickTimer.async_wait([this](boost::system::error_code ec) {
        if (ec || mStopping) return;
        const Clock::time_point now = Clock::now();
        // A stall is not made up for: the world advances by at most a few ticks at once.
        const double dt = std::min(0.25, std::chrono::duration<double>(now - mLastTick).count());
        mLastTick = now;
        RunTick(dt);
        mNextTick += kTick;
        // When the following deadline has passed too, the schedule restarts one period from now
        // instead of firing the missed ticks in a burst.
        if (mNextTick < now) mNextTick = now + kTick;
        ScheduleTick();
    });
}

void GameServer::RunTick(double dt) {
    ++mTicks;
    // With mWriteTicks at 3, ticks 3, 6 and 9 write, since mTicks is raised first. With 0 or 1
    // every tick does.
    const bool writeTick = mOptions.mWriteTicks <= 1 || mTicks % static_cast<uint64_t>(mOptions.mWriteTicks) == 0;
    mLobby.Tick(dt, writeTick);
    if (writeTick) Flush(mToFlush);
    // Urgent sends made during the tick leave now, whether or not this is a write tick.
    Flush(mToFlushNow);
}

bool GameServer::AdvanceTime(double seconds) {
    // The promise is shared with the handler, so it outlives this call if the wait below gives up
    // first.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    asio::post(mIo, [this, seconds, done] {
        const double step = std::chrono::duration<double>(kTick).count();
        // Starting half a step in rounds to the nearest whole tick and absorbs rounding errors:
        // 2.4 steps run 2 ticks, 2.6 steps run 3. The extra flush afterwards sends what a tick
        // without a write left queued.
        for (double t = step / 2; t < seconds && !mStopping; t += step) RunTick(step);
        Flush(mToFlush);
        done->set_value();
    });
    return ran.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

void GameServer::OnFrame(Connection& connection, std::span<const uint8_t> payload, Clock::time_point received) {
    // Must be set before the lobby runs, because its replies come back through Send during this
    // call and carry this time along.
    mCurrentReceived = received;
    mLobby.OnFrame(connection.Id(), payload, SinceTick(received));
}

double GameServer::SinceTick(Clock::time_point received) const {
    if (mOptions.mManualTime) return 0.0;
    // A frame read before the last tick but handled after it counts as 0. The upper bound matches
    // the longest step a timed tick may advance.
    return std::clamp(std::chrono::duration<double>(received - mLastTick).count(), 0.0, 0.25);
}

void GameServer::OnClosed(SessionId session) {
    // Removed before the lobby hears of it, so nothing sent meanwhile reaches the closed
    // connection, and before accepting resumes, so its place counts as free.
    mConnections.erase(session);
    mLobby.OnDisconnect(session);
    ResumeAccepting();
}

// No entry is made in mConnections. That absence is how Send and Drop know to pass the session to
// the WebSocket listener.
SessionId GameServer::OnWsConnect() {
    const SessionId id = mNextSession++;
    ++mConnectionCount;
    mLobby.OnConnect(id);
    return id;
}

void GameServer::OnWsFrame(SessionId session, std::span<const uint8_t> payload, Clock::time_point received) {
    mCurrentReceived = received;
    mLobby.OnFrame(session, payload, SinceTick(received));
}

void GameServer::OnWsClosed(SessionId session) { mLobby.OnDisconnect(session); }

void GameServer::OnWsSocketClosed() { ResumeAccepting(); }

void GameServer::OnAckWritten(Clock::duration elapsed) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    ++mAcks;
    mAckMax = std::max(mAckMax, static_cast<double>(us) * 1e-6);
    // An acknowledgement after 1500 microseconds raises bucket 1500; 50000 or more goes to the
    // overflow count, which Stats covers with the maximum.
    if (us >= 0 && static_cast<size_t>(us) < kBuckets) ++(*mAckHistogram)[static_cast<size_t>(us)];
    else ++mAckOverflow;
}

void GameServer::Send(SessionId session, const Frame& frame, FrameKind kind) {
    auto it = mConnections.find(session);
    if (it == mConnections.end()) {
        if (mWsListener) mWsListener->Send(session, frame);
        return;
    }
    it->second->Send(frame, kind, mCurrentReceived);
}

void GameServer::RequestFlush(const std::shared_ptr<Connection>& connection, bool urgent) {
    // Ordinary sends wait for the next write tick; urgent ones, or all of them when mWriteTicks is
    // 0, go out at the end of the current work.
    if (mOptions.mWriteTicks > 0 && !urgent) {
        mToFlush.push_back(connection);
        return;
    }
    mToFlushNow.push_back(connection);
    PostFlush();
}

void GameServer::OnReadBatchEnd() { Flush(mToFlushNow); }

// Sends made outside a read batch or a tick are flushed by this.
void GameServer::PostFlush() {
    // One posted flush serves all requests made before it runs.
    if (mFlushPosted) return;
    mFlushPosted = true;
    asio::post(mIo, [this] {
        mFlushPosted = false;
        Flush(mToFlushNow);
    });
}

void GameServer::Flush(std::vector<std::shared_ptr<Connection>>& pending) {
    // Flushing may close a connection, which may send: take the list first.
    mFlushing.swap(pending);
    for (const auto& connection : mFlushing) connection->Flush();
    mFlushing.clear();
}

void GameServer::Drop(SessionId session, std::string_view reason) {
    auto it = mConnections.find(session);
    if (it == mConnections.end()) {
        if (mWsListener) mWsListener->Drop(session, reason);
        return;
    }
    // The close runs later, so the reason is copied and the connection held by the handler.
    // Posting also lets the lobby finish what it is doing before OnDisconnect can arrive.
    std::string why(reason);
    asio::post(mIo, [connection = it->second, why] { connection->Close(why); });
}

ServerStats GameServer::Stats() const {
    ServerStats s;
    s.mAcks = mAcks;
    s.mAckMax = mAckMax;
    s.mCpuSeconds = mCpuSeconds;
    s.mConnections = mConnectionCount;
    s.mWrites = mWrites;
    // Walks the buckets until more than q of the samples are covered: with 100 acks the median is
    // the bucket of the 51st. If that sample lies in the overflow, the maximum is returned.
    auto percentile = [&](double q) {
        const uint64_t want = static_cast<uint64_t>(q * static_cast<double>(mAcks));
        uint64_t seen = 0;
        for (size_t i = 0; i < kBuckets; ++i) {
            seen += (*mAckHistogram)[i];
            if (seen > want) return static_cast<double>(i) * 1e-6;
        }
        return mAckMax;
    };
    if (mAcks > 0) {
        s.mAckP50 = percentile(0.50);
        s.mAckP99 = percentile(0.99);
    }
    return s;
}

}  // namespace server
