// Load run: M matches of P protocol clients each, every client sending 60
// moves a second (and a shot now and then) over loopback, against an
// in-process server. Reports the server thread's CPU time per player-second
// and the time from reading a move to writing its acknowledgement.
//
// Runs 1 and 10 matches (10 and 100 players) as the server runs by default,
// every write held for its tick (hold:1), and 20 matches (200 players)
// without the hold (hold:0, --write-ticks 0), where an acknowledgement's
// latency is the server's own work rather than the wait for the next
// write; --load-matches=N runs N matches, once each way. writes_per_ack:
// socket writes the server made per acknowledgement; client_rtt_p99: a
// move's round trip as the client sees it. --load-write-ticks sets the
// held runs' --write-ticks (default: the server's own).
//
//   bench_server_load [--load-seconds=30] [--load-matches=N] [--load-players=10] [--load-write-ticks=N]
//                     [benchmark flags]

#include "engine/core/log.h"
#include "proto/proto_codec.h"
#include "server/collision.h"
#include "server/frame.h"
#include "server/game_server.h"

#include <benchmark/benchmark.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using server::Frame;

double gSeconds = 30.0;
int gMatches = 0;  // 0: the registered counts
int gPlayers = 10;
int gWriteTicks = -1;  // -1: the server's default
constexpr int kClientThreads = 4;
constexpr float kFrame = 1.0f / 60.0f;

// Summed over the clients: each client thread adds its own through AddTo once its loop has ended,
// hence the mutex. The benchmark thread reads the sums after joining those threads and needs no
// lock.
struct ClientTotals {
    std::mutex mMutex;
    std::vector<double> mRtt;  // seconds
    uint64_t mMoves = 0, mAcks = 0, mCorrections = 0, mDeaths = 0;
};

// A client lives on one thread's io_context, so its members need no lock. It must be owned by a
// shared_ptr: pending reads and writes capture shared_from_this() to keep it alive until their
// handlers have run.
class LoadClient : public std::enable_shared_from_this<LoadClient> {
public:
    LoadClient(asio::io_context& io, const server::Arena& arena, uint32_t seed)
        : mSocket(io), mArena(arena), mRng(seed), mReader(server::kMaxPayloadBytes) {}

    // The connect blocks and throws on failure. The join and the first read are merely started
    // here and complete once the thread runs its io_context.
    void Start(uint16_t port, int index) {
        mSocket.connect({asio::ip::make_address("127.0.0.1"), port});
        // Without this, Nagle's algorithm could hold back small moves and add that wait to the
        // measured round trip.
        mSocket.set_option(asio::ip::tcp::no_delay(true));
        GSProto::CSMessage join;
        join.set_icmd(GSProto::CMD_FAST_JOINGAME);
        join.mutable_fastjoingame()->set_strname("load " + std::to_string(index));
        Send(join);
        Read();
    }

    // One client frame: a move while alive, as the client makes them.
    void Frame60(double now) {
        // Until the join reply arrives there is no position to move from; after a death nothing is
        // sent until the relive reply.
        if (!mJoined || !mAlive) return;
        if (now >= mNextTurn) {
            mTheta = std::uniform_real_distribution<float>(-3.14159f, 3.14159f)(mRng);
            mNextTurn = now + 2.0;
        }
        // Advances by the nominal frame, not by the clock. The value also identifies the move:
        // Handle looks for exactly this float in the acknowledgement.
        mTimeStamp += kFrame;
        const glm::vec3 moved = mPos + server::MoveDirection(mTheta) * (server::kMoveSpeed * kFrame);
        // The client predicts its position with the server's movement helpers and the same arena.
        // Where the server disagrees, Handle replaces mPos.
        mPos = server::PushOut(moved, server::kTankRadius, mArena.Obstacles(), {});
        GSProto::CSMessage msg;
        msg.set_icmd(GSProto::CMD_MOVE);
        auto* m = msg.mutable_move()->add_szmovelist();
        m->set_timestamp(mTimeStamp);
        m->mutable_resultpos()->set_x(mPos.x);
        m->mutable_resultpos()->set_y(mPos.y);
        m->mutable_resultpos()->set_z(mPos.z);
        m->set_speed(server::kMoveSpeed);
        m->set_rotation(mTheta);
        // mNextShot starts at 1.0, so the first shot comes no sooner than a second into the loop,
        // and later ones at least two seconds apart.
        if (now >= mNextShot) {
            m->set_bfire(true);
            m->set_shootrotation(std::uniform_real_distribution<float>(-3.14159f, 3.14159f)(mRng));
            mNextShot = now + 2.0;
        }
        // Stamped before Send, so the round trip includes encoding and any wait in mOut behind a
        // write in progress.
        mSent.emplace_back(mTimeStamp, Clock::now());
        ++mMoves;
        Send(msg);
    }

    // Closing cancels the pending read and write; their handlers see an error and start nothing
    // new, which lets io.run() return.
    void Close() {
        boost::system::error_code ec;
        mSocket.close(ec);
    }

    void AddTo(ClientTotals& totals) {
        std::lock_guard lock(totals.mMutex);
        totals.mRtt.insert(totals.mRtt.end(), mRtt.begin(), mRtt.end());
        totals.mMoves += mMoves;
        totals.mAcks += mAcks;
        totals.mCorrections += mCorrections;
        totals.mDeaths += mDeaths;
    }

private:
    // At most one write is in progress, since overlapping async_write calls on a socket could
    // interleave their bytes. Messages made meanwhile wait in mOut.
    void Send(GSProto::CSMessage& msg) {
        Frame frame = server::EncodeClientFrame(msg);
        if (!frame) return;
        mOut.push_back(frame);
        if (!mWriting) Write();
    }

    void Write() {
        mWriting = true;
        // The buffers point at the frames' bytes without owning them, so mInFlight holds the
        // frames until the write completes. Send touches mOut alone in the meantime.
        mInFlight.assign(mOut.begin(), mOut.end());
        mOut.clear();
        mBuffers.clear();
        for (const Frame& f : mInFlight) mBuffers.emplace_back(asio::buffer(*f));
        asio::async_write(mSocket, mBuffers, [self = shared_from_this()](boost::system::error_code ec, size_t) {
            self->mWriting = false;
            if (ec) return;
            // Whatever queued up during the write goes out as one batch: three waiting messages
            // make one async_write, not three.
            if (!self->mOut.empty()) self->Write();
        });
    }

    void Read() {
        // TCP keeps no message boundaries: a read may end inside a frame or bring several. Bytes
        // therefore go through mReader, and the loop takes frames until none is ready. A read
        // error ends the chain.
        mSocket.async_read_some(asio::buffer(mBuffer), [self = shared_from_this()](boost::system::error_code ec, size_t n) {
            if (ec) return;
            self->mReader.Append(std::span<const uint8_t>(self->mBuffer.data(), n));
            std::span<const uint8_t> payload;
            while (self->mReader.Next(payload) == server::FrameReader::Result::Frame) {
                GSProto::SCMessage msg;
                if (proto::Decode(payload, msg)) self->Handle(msg);
            }
            self->Read();
        });
    }

    void Handle(const GSProto::SCMessage& msg) {
        switch (msg.icmd()) {
            case GSProto::CMD_FAST_JOINGAME: {
                const auto& me = msg.scfastjoingame().playerinfo();
                // Kept to tell this client's own death and relive messages from those about other
                // players.
                mHandle = me.entityhandle();
                mPos = {me.pos().x(), me.pos().y(), me.pos().z()};
                mJoined = true;
                break;
            }
            case GSProto::CMD_MOVE: {
                const auto& ack = msg.scmove();
                ++mAcks;
                while (!mSent.empty() && mSent.front().first != ack.timestamp()) mSent.pop_front();
                // Older moves were dropped above without a sample: with moves A, B and C waiting,
                // an acknowledgement of C discards A and B and times C. If nothing matches, the
                // queue is empty by now and no time is recorded.
                if (!mSent.empty()) {
                    mRtt.push_back(std::chrono::duration<double>(Clock::now() - mSent.front().second).count());
                    mSent.pop_front();
                }
                // The server refused the predicted position; the next move must start from the
                // server's, or it would build on the refused one.
                if (!ack.backgood()) {
                    ++mCorrections;
                    mPos = {ack.serverpos().x(), ack.serverpos().y(), ack.serverpos().z()};
                }
                break;
            }
            case GSProto::CMD_DEATH:
                if (msg.scdeath().entityhandle() == mHandle) {
                    mAlive = false;
                    ++mDeaths;
                    GSProto::CSMessage relive;
                    relive.set_icmd(GSProto::CMD_RELIVE);
                    // Asks to come back at once, but mAlive stays false until the reply below, so
                    // no moves go out in between.
                    Send(relive);
                }
                break;
            case GSProto::CMD_RELIVE:
                if (msg.screlive().playerinfo().entityhandle() == mHandle) {
                    const auto& p = msg.screlive().playerinfo().pos();
                    mPos = {p.x(), p.y(), p.z()};
                    mAlive = true;
                    // Moves from before the death are forgotten, so a late acknowledgement of one
                    // adds no round-trip sample.
                    mSent.clear();
                }
                break;
            default:
                break;
        }
    }

    asio::ip::tcp::socket mSocket;
    // Shared by the clients of all threads through a const reference; the arena must outlive them.
    const server::Arena& mArena;
    std::mt19937 mRng;
    server::FrameReader mReader;
    std::array<uint8_t, 16384> mBuffer{};
    std::vector<Frame> mOut, mInFlight;
    std::vector<asio::const_buffer> mBuffers;
    bool mWriting = false;
    bool mJoined = false, mAlive = true;
    int32_t mHandle = 0;
    glm::vec3 mPos{0.0f};
    float mTimeStamp = 0.0f, mTheta = 0.0f;
    double mNextTurn = 0.0, mNextShot = 1.0;
    // Unacknowledged moves, oldest first: timestamp and time of sending.
    std::deque<std::pair<float, Clock::time_point>> mSent;
    std::vector<double> mRtt;
    uint64_t mMoves = 0, mAcks = 0, mCorrections = 0, mDeaths = 0;
};

// Uses nth_element rather than a full sort, so it reorders v. With 50 samples and q = 0.99, k =
// 49, the largest; the min keeps q = 1 in range.
double Percentile(std::vector<double>& v, double q) {
    if (v.empty()) return 0.0;
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

// One iteration is a whole load run: start a server, drive it for gSeconds from the client
// threads, stop both, then publish the server's and clients' figures as counters.
void BM_ServerLoad(benchmark::State& state) {
    engine::Log::SetLevel(engine::LogLevel::Error);
    std::string error;
    auto arena = server::Arena::FromFile(TB_ARENA_FILE, error);
    if (!arena) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        server::ServerOptions options;
        // Port 0 lets the system pick a free port; the clients ask Port() for it after Start has
        // succeeded.
        options.mPort = 0;
        options.mBots = 0;
        options.mSeed = 5;
        options.mMatchSeconds = gSeconds + 60.0;  // no match ends during the run
        const bool hold = state.range(1) != 0;
        if (!hold) options.mWriteTicks = 0;
        else if (gWriteTicks >= 0) options.mWriteTicks = gWriteTicks;
        server::GameServer gameServer(options, *arena);
        if (!gameServer.Start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::thread serverThread([&] { gameServer.Run(); });

        const int players = static_cast<int>(state.range(0)) * gPlayers;
        ClientTotals totals;
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kClientThreads; ++t) {
            threads.emplace_back([&, t] {
                asio::io_context io;
                std::vector<std::shared_ptr<LoadClient>> clients;
                // Deals the clients out in turn: with 10 players, thread 1 takes 1, 5 and 9, and
                // the four threads get 3, 3, 2 and 2.
                for (int i = t; i < players; i += kClientThreads) {
                    clients.push_back(std::make_shared<LoadClient>(io, *arena, static_cast<uint32_t>(i + 1)));
                    clients.back()->Start(gameServer.Port(), i);
                }
                asio::steady_timer timer(io);
                const auto start = Clock::now();
                auto next = start;
                // Re-arms the timer after each frame. Capturing locals by reference works because
                // io.run() returns before they leave scope.
                std::function<void()> frame = [&] {
                    const double now = std::chrono::duration<double>(Clock::now() - start).count();
                    // Returning without re-arming the timer, with the sockets closed, leaves the
                    // io_context no work, so io.run() ends.
                    if (stop) {
                        for (auto& c : clients) c->Close();
                        return;
                    }
                    for (auto& c : clients) c->Frame60(now);
                    // Counted from the previous deadline, not from now, so a late frame is caught
                    // up and the average rate stays near 60 a second.
                    next += std::chrono::microseconds(16667);
                    timer.expires_at(next);
                    timer.async_wait([&](boost::system::error_code ec) {
                        if (!ec) frame();
                    });
                };
                frame();
                io.run();
                for (auto& c : clients) c->AddTo(totals);
            });
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(gSeconds));
        // The order matters: the client threads finish first, then the server is told to stop, and
        // its statistics are read after its thread has ended.
        stop = true;
        for (auto& t : threads) t.join();
        gameServer.Stop();
        serverThread.join();

        const server::ServerStats stats = gameServer.Stats();
        // For example, 100 players over 30 s are 3000 player-seconds; 0.6 s of server CPU then
        // gives 200 us per player-second.
        const double playerSeconds = players * gSeconds;
        // The reported time is just the run length; the results are in the counters.
        state.SetIterationTime(gSeconds);
        state.counters["players"] = players;
        state.counters["write_ticks"] = options.mWriteTicks;
        state.counters["server_cpu_us_per_player_s"] = stats.mCpuSeconds / playerSeconds * 1e6;
        state.counters["server_cpu_share"] = stats.mCpuSeconds / gSeconds;
        state.counters["ack_p50_us"] = stats.mAckP50 * 1e6;
        state.counters["ack_p99_us"] = stats.mAckP99 * 1e6;
        state.counters["ack_max_us"] = stats.mAckMax * 1e6;
        state.counters["client_rtt_p99_us"] = Percentile(totals.mRtt, 0.99) * 1e6;
        state.counters["moves_per_s"] = static_cast<double>(totals.mMoves) / gSeconds;
        state.counters["acks"] = static_cast<double>(stats.mAcks);
        state.counters["writes_per_ack"] =
            stats.mAcks > 0 ? static_cast<double>(stats.mWrites) / static_cast<double>(stats.mAcks) : 0.0;
        state.counters["corrections"] = static_cast<double>(totals.mCorrections);
        state.counters["deaths"] = static_cast<double>(totals.mDeaths);
    }
}

// Accepts name=value alone, and the name must end right at the '='. Text that is not a number
// reads as 0, which main then clamps.
bool TakeFlag(const char* arg, const char* name, double& out) {
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
    out = std::atof(arg + n + 1);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Collects what the benchmark library is to parse. argv[0] always lands here, as Initialize
    // expects the program name first.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        double value = 0;
        if (i > 0 && TakeFlag(argv[i], "--load-seconds", value)) gSeconds = std::max(0.5, value);
        else if (i > 0 && TakeFlag(argv[i], "--load-matches", value)) gMatches = std::max(1, static_cast<int>(value));
        else if (i > 0 && TakeFlag(argv[i], "--load-players", value)) gPlayers = std::clamp(static_cast<int>(value), 1, 10);
        else if (i > 0 && TakeFlag(argv[i], "--load-write-ticks", value)) gWriteTicks = std::clamp(static_cast<int>(value), 0, 25);
        else rest.push_back(argv[i]);
    }
    // Registered at run time, after the flags are parsed, because the arguments depend on
    // gMatches.
    auto* load = benchmark::RegisterBenchmark("BM_ServerLoad", BM_ServerLoad)->ArgNames({"matches", "hold"});
    if (gMatches > 0) load->Args({gMatches, 1})->Args({gMatches, 0});
    else load->Args({1, 1})->Args({10, 1})->Args({20, 0});
    // A fixed count of one keeps the library from repeating the long run to reach its minimum
    // time.
    load->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    // Initialize removed the flags it knows and lowered n; anything left over is an error.
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
