#include "server/game_server.h"

#include "engine/core/log.h"

#include <boost/asio/post.hpp>

#include <ctime>
#include <random>

namespace server {

using engine::Log;
namespace asio = boost::asio;

namespace {

constexpr std::string_view kTag = "server";
constexpr auto kTick = std::chrono::milliseconds(GSProto::LOGIC_FRAMETIME);

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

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
    c.mAddress = o.mHost;
    return c;
}

}  // namespace

GameServer::GameServer(const ServerOptions& options, Arena arena)
    : mOptions(options), mArena(std::move(arena)), mAcceptor(mIo), mTickTimer(mIo),
      mLobby(mArena, *this, MakeLobbyConfig(options)),
      mAckHistogram(std::make_unique<std::array<uint64_t, kBuckets>>()) {
    mAckHistogram->fill(0);
    mConditions.mLatency = std::chrono::milliseconds(options.mLatencyMs);
    mConditions.mJitter = std::chrono::milliseconds(options.mJitterMs);
    mConditions.mAckDelay = std::chrono::milliseconds(options.mAckDelayMs);
}

GameServer::~GameServer() = default;

bool GameServer::Start(std::string& error) {
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(mOptions.mHost, ec);
    if (ec) {
        error = "not an IP address: " + mOptions.mHost;
        return false;
    }
    const asio::ip::tcp::endpoint endpoint(address, mOptions.mPort);
    if (mAcceptor.open(endpoint.protocol(), ec) || mAcceptor.set_option(asio::socket_base::reuse_address(true), ec) ||
        mAcceptor.bind(endpoint, ec) || mAcceptor.listen(asio::socket_base::max_listen_connections, ec)) {
        error = "cannot listen on " + mOptions.mHost + ":" + std::to_string(mOptions.mPort) + ": " + ec.message();
        return false;
    }
    mPort = mAcceptor.local_endpoint().port();
    if (mOptions.mWsPort) {
        mWsListener = std::make_unique<WsListener>(mIo, *this);
        if (!mWsListener->Start(mOptions.mHost, *mOptions.mWsPort, mOptions.mTlsCert, mOptions.mTlsKey, error)) {
            return false;
        }
    }
    Accept();
    mLastTick = Clock::now();
    mNextTick = mLastTick + kTick;
    ScheduleTick();
    return true;
}

void GameServer::Run() {
    const double cpuStart = ThreadCpuSeconds();
    mIo.run();
    mCpuSeconds = ThreadCpuSeconds() - cpuStart;
}

void GameServer::Stop() {
    asio::post(mIo, [this] {
        if (mStopping) return;
        mStopping = true;
        boost::system::error_code ec;
        mAcceptor.close(ec);
        mTickTimer.cancel();
        if (mSignals) mSignals->cancel(ec);
        if (mWsListener) mWsListener->Stop();
        for (auto& [id, connection] : mConnections) connection->Close("");
        // Let the closes post their notifications, then stop.
        asio::post(mIo, [this] { mIo.stop(); });
    });
}

void GameServer::StopOnSignals() {
    mSignals.emplace(mIo, SIGINT, SIGTERM);
    mSignals->async_wait([this](boost::system::error_code ec, int signal) {
        if (ec) return;
        Log::Info(kTag, "signal {}: stopping", signal);
        Stop();
    });
}

void GameServer::Accept() {
    mAcceptor.async_accept([this](boost::system::error_code ec, asio::ip::tcp::socket socket) {
        if (mStopping) return;
        if (ec) {
            if (ec == asio::error::operation_aborted) return;
            Log::Warning(kTag, "accept failed: {}", ec.message());
        } else {
            const SessionId id = mNextSession++;
            auto connection = std::make_shared<Connection>(std::move(socket), id, *this, mConditions,
                                                           static_cast<uint32_t>(id * 2246822519u));
            mConnections.emplace(id, connection);
            ++mConnectionCount;
            mLobby.OnConnect(id);
            connection->Start();
            Log::Debug(kTag, "client {} connected", id);
        }
        Accept();
    });
}

void GameServer::ScheduleTick() {
    mTickTimer.expires_at(mNextTick);
    mTickTimer.async_wait([this](boost::system::error_code ec) {
        if (ec || mStopping) return;
        const Clock::time_point now = Clock::now();
        // A stall is not made up for: the world advances by at most a few ticks at once.
        const double dt = std::min(0.25, std::chrono::duration<double>(now - mLastTick).count());
        mLastTick = now;
        mLobby.Tick(dt);
        mNextTick += kTick;
        if (mNextTick < now) mNextTick = now + kTick;
        ScheduleTick();
    });
}

void GameServer::OnFrame(Connection& connection, std::span<const uint8_t> payload, Clock::time_point received) {
    mCurrentReceived = received;
    mLobby.OnFrame(connection.Id(), payload);
}

void GameServer::OnClosed(SessionId session) {
    mConnections.erase(session);
    mLobby.OnDisconnect(session);
}

SessionId GameServer::OnWsConnect() {
    const SessionId id = mNextSession++;
    ++mConnectionCount;
    mLobby.OnConnect(id);
    return id;
}

void GameServer::OnWsFrame(SessionId session, std::span<const uint8_t> payload, Clock::time_point received) {
    mCurrentReceived = received;
    mLobby.OnFrame(session, payload);
}

void GameServer::OnWsClosed(SessionId session) { mLobby.OnDisconnect(session); }

void GameServer::OnAckWritten(Clock::duration elapsed) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    ++mAcks;
    mAckMax = std::max(mAckMax, static_cast<double>(us) * 1e-6);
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

void GameServer::Drop(SessionId session, std::string_view reason) {
    auto it = mConnections.find(session);
    if (it == mConnections.end()) {
        if (mWsListener) mWsListener->Drop(session, reason);
        return;
    }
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
