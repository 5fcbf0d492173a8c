// Transport benchmarks: ring buffer against memcpy, the codec's receive path
// against plain protobuf parsing, heap allocations on the data path,
// loopback throughput against a plain Asio read loop, and the CPU the
// transport spends per byte received against a plain recv loop.

#include <arpa/inet.h>
#include <pthread.h>
#include <sched.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <chrono>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>

#include "alloc_counter.h"
#include "engine/core/log.h"
#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"

using net::CircleQueue;
using net::NetworkManager;
using net::PBNetworkWrapper;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// ---------------------------------------------------------------- ring buffer

// Two figures, both a reference's time over ours (higher is better):
//  ring_over_memcpy: a chunk pushed and then taken through the span path
//    as the codec takes it (Compact, push, peek of up to two spans, then
//    Consume) against one memcpy of the same bytes between two arrays;
//  ring_over_two_copies: PushData then PopData against the same two copies
//    made by hand through storage of the same size at the same positions.
void BM_RingBuffer(benchmark::State& state) {
    constexpr int kChunk = NetworkManager::kChunkSize;
    constexpr int kSize = NetworkManager::kQueueSize;
    constexpr int kBatch = 256;
    CircleQueue q(kSize);
    // The span path's own queue, so that q keeps in step with the hand-made copies.
    CircleQueue spanQueue(kSize);
    std::vector<uint8_t> src(kChunk, 0x5A), dst(kChunk), mid(kChunk), store(kSize);
    // Offset the positions so pushes and pops also wrap.
    int pre = 3333;
    q.PushData(src.data(), 0, pre);
    q.PopData(nullptr, 0, pre);
    spanQueue.PushData(src.data(), 0, pre);
    spanQueue.PopData(nullptr, 0, pre);
    int hand = pre;  // the hand-made copies' position (read and write alike)
    auto copyIn = [&](int at) {
        const int first = std::min(kChunk, kSize - at);
        std::memcpy(store.data() + at, src.data(), static_cast<size_t>(first));
        std::memcpy(store.data(), src.data() + first, static_cast<size_t>(kChunk - first));
    };
    auto copyOut = [&](int at) {
        const int first = std::min(kChunk, kSize - at);
        std::memcpy(dst.data(), store.data() + at, static_cast<size_t>(first));
        std::memcpy(dst.data() + first, store.data(), static_cast<size_t>(kChunk - first));
    };
    double spanNs = 0, memcpyNs = 0, ringNs = 0, twoNs = 0, intoNs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            spanQueue.Compact(PBNetworkWrapper::kCompactBytes);
            spanQueue.PushData(src.data(), 0, kChunk);
            const auto spans = spanQueue.PeekSpans(kChunk);
            benchmark::DoNotOptimize(spans.first.data());
            benchmark::DoNotOptimize(spans.second.data());
            spanQueue.Consume(spans.Size());
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            std::memcpy(mid.data(), src.data(), kChunk);
            benchmark::DoNotOptimize(mid.data());
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            q.PushData(src.data(), 0, kChunk);
            int n = kChunk;
            q.PopData(dst.data(), 0, n);
            benchmark::DoNotOptimize(dst.data());
        }
        const auto t3 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            copyIn(hand);
            benchmark::ClobberMemory();
            copyOut(hand);
            hand = (hand + kChunk) % kSize;
            benchmark::DoNotOptimize(dst.data());
            benchmark::ClobberMemory();
        }
        const auto t4 = Clock::now();
        // One copy by hand into the storage at marching positions, nothing out.
        for (int i = 0; i < kBatch; ++i) {
            copyIn(hand);
            hand = (hand + kChunk) % kSize;
            benchmark::ClobberMemory();
        }
        const auto t5 = Clock::now();
        intoNs += Seconds(t5 - t4) * 1e9;
        spanNs += Seconds(t1 - t0) * 1e9;
        memcpyNs += Seconds(t2 - t1) * 1e9;
        ringNs += Seconds(t3 - t2) * 1e9;
        twoNs += Seconds(t4 - t3) * 1e9;
    }
    const double n = static_cast<double>(state.iterations()) * kBatch;
    state.counters["span_path_ns"] = spanNs / n;
    state.counters["memcpy_ns"] = memcpyNs / n;
    state.counters["push_pop_ns"] = ringNs / n;
    state.counters["two_copies_ns"] = twoNs / n;
    // One copy into storage larger than the cache at marching positions:
    // what the span path would cost without Compact.
    state.counters["copy_into_storage_ns"] = intoNs / n;
    state.counters["ring_over_memcpy"] = memcpyNs / spanNs;
    state.counters["ring_over_two_copies"] = twoNs / ringNs;
}
BENCHMARK(BM_RingBuffer);

// ------------------------------------------------------------- server stream

struct ServerStream {
    std::vector<uint8_t> bytes;
    std::vector<std::pair<size_t, size_t>> payloads;  // offset, size
    std::vector<size_t> chunks;                       // chunk sizes
};

void SetVec(GSProto::PBVector3* v, std::mt19937& rng) {
    std::uniform_real_distribution<float> d(-50.f, 50.f);
    v->set_x(d(rng));
    v->set_y(0.5f);
    v->set_z(d(rng));
}

void AddFrame(ServerStream& s, const GSProto::SCMessage& m) {
    std::string p;
    m.SerializeToString(&p);
    const size_t len = p.size() + 2;
    s.bytes.push_back(static_cast<uint8_t>(len >> 8));
    s.bytes.push_back(static_cast<uint8_t>(len & 0xFF));
    s.payloads.emplace_back(s.bytes.size(), p.size());
    s.bytes.insert(s.bytes.end(), p.begin(), p.end());
}

// What one client of a 10-player match receives at 60 frames per second: the
// other nine tanks' moves, its own move acknowledgements and bullet updates.
ServerStream MakeServerStream(int ticks) {
    ServerStream s;
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> angle(-3.14f, 3.14f);
    for (int t = 0; t < ticks; ++t) {
        GSProto::SCMessage rep;
        rep.set_icmd(GSProto::CMD_REPLICATE_MOVE);
        for (int p = 2; p <= 10; ++p) {
            auto* it = rep.mutable_screplicatemove()->add_szmovelist();
            it->set_entityhandle(p);
            it->set_deltatime(1.f / 60.f);
            SetVec(it->mutable_pos(), rng);
            it->set_rotation(angle(rng));
            it->set_shootrotation(angle(rng));
        }
        AddFrame(s, rep);
        GSProto::SCMessage ack;
        ack.set_icmd(GSProto::CMD_MOVE);
        ack.mutable_scmove()->set_backgood(t % 50 != 0);
        ack.mutable_scmove()->set_timestamp(static_cast<float>(t) / 60.f);
        if (t % 50 == 0) SetVec(ack.mutable_scmove()->mutable_serverpos(), rng);
        AddFrame(s, ack);
        GSProto::SCMessage bullets;
        bullets.set_icmd(GSProto::CMD_BULLET_MOVE);
        const int count = static_cast<int>(rng() % 7);
        for (int b = 0; b < count; ++b) {
            auto* info = bullets.mutable_scbulletmove()->add_szbulletlist();
            info->set_bullethandle(1000 + b);
            SetVec(info->mutable_pos(), rng);
            info->set_rotation(angle(rng));
            info->set_speed(12.f);
        }
        AddFrame(s, bullets);
    }
    std::uniform_int_distribution<size_t> cut(1, NetworkManager::kChunkSize);
    for (size_t at = 0; at < s.bytes.size();) {
        const size_t n = std::min(cut(rng), s.bytes.size() - at);
        s.chunks.push_back(n);
        at += n;
    }
    return s;
}

// ---------------------------------------------------------------- codec path

// The codec's receive path (chunks cut at random sizes, reassembled, every
// frame decoded and raised) against two plain parses of the same payloads
// straight from the stream's bytes: one fresh message each (what the codec
// once compared itself with), and one message reused for every payload,
// which keeps the capacity of its lists as the codec's pool does: what a
// competent plain parse costs.
void BM_CodecReceiveVsPlainParse(benchmark::State& state) {
    engine::Log::SetLevel(engine::LogLevel::Warning);
    NetworkManager::Reset();
    PBNetworkWrapper::Reset();
    static const ServerStream stream = MakeServerStream(3600);  // one minute of play
    size_t raised = 0;
    PBNetworkWrapper::mRecvEvent.Add(&raised, [&](const PBNetworkWrapper::MessagePtr& m) {
        raised += static_cast<size_t>(m->icmd() != 0);
    });
    double codecS = 0, plainS = 0, reusedS = 0;
    uint64_t codecAllocs = 0, plainAllocs = 0, reusedAllocs = 0;
    size_t frames = 0;
    GSProto::SCMessage reused;
    for (auto _ : state) {
        const uint64_t a0 = benchalloc::Count();
        const auto t0 = Clock::now();
        size_t at = 0;
        for (size_t n : stream.chunks) {
            PBNetworkWrapper::OnNetworkRcv(stream.bytes.data(), static_cast<int>(at),
                                           static_cast<int>(n));
            at += n;
        }
        const auto t1 = Clock::now();
        const uint64_t a1 = benchalloc::Count();
        size_t parsed = 0;
        for (const auto& [off, size] : stream.payloads) {
            auto m = std::make_shared<GSProto::SCMessage>();
            parsed += m->ParseFromArray(stream.bytes.data() + off, static_cast<int>(size));
            benchmark::DoNotOptimize(m);
        }
        const auto t2 = Clock::now();
        const uint64_t a2 = benchalloc::Count();
        size_t parsedReused = 0;
        for (const auto& [off, size] : stream.payloads) {
            parsedReused += reused.ParseFromArray(stream.bytes.data() + off, static_cast<int>(size)) &&
                            reused.icmd() != 0;
            benchmark::DoNotOptimize(reused);
        }
        const auto t3 = Clock::now();
        const uint64_t a3 = benchalloc::Count();
        codecS += Seconds(t1 - t0);
        plainS += Seconds(t2 - t1);
        reusedS += Seconds(t3 - t2);
        codecAllocs += a1 - a0;
        plainAllocs += a2 - a1;
        reusedAllocs += a3 - a2;
        frames += stream.payloads.size();
        if (parsed != stream.payloads.size() || parsedReused != stream.payloads.size())
            state.SkipWithError("plain parse failed");
    }
    if (raised != frames) state.SkipWithError("codec lost messages");
    const double n = static_cast<double>(frames);
    state.counters["codec_msgs_per_s"] = n / codecS;
    state.counters["plain_msgs_per_s"] = n / plainS;
    state.counters["reused_msgs_per_s"] = n / reusedS;
    state.counters["codec_ns_per_msg"] = codecS / n * 1e9;
    state.counters["reused_ns_per_msg"] = reusedS / n * 1e9;
    state.counters["codec_over_plain"] = plainS / codecS;
    state.counters["codec_over_reused"] = reusedS / codecS;
    state.counters["codec_allocs_per_frame"] = static_cast<double>(codecAllocs) / n;
    state.counters["plain_allocs_per_frame"] = static_cast<double>(plainAllocs) / n;
    state.counters["reused_allocs_per_frame"] = static_cast<double>(reusedAllocs) / n;
    state.counters["extra_allocs_per_frame"] =
        (static_cast<double>(codecAllocs) - static_cast<double>(reusedAllocs)) / n;
    PBNetworkWrapper::Reset();
}
BENCHMARK(BM_CodecReceiveVsPlainParse)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- loopback

struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ::listen(fd, 4);
        socklen_t len = sizeof(a);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
    int Accept() const {
        const int c = ::accept(fd, nullptr, nullptr);
        int one = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        return c;
    }
};

void WriteAll(int fd, size_t total) {
    static std::vector<uint8_t> block(65536, 0xA5);
    while (total > 0) {
        const ssize_t k = ::send(fd, block.data(), std::min(total, block.size()), MSG_NOSIGNAL);
        if (k <= 0) return;
        total -= static_cast<size_t>(k);
    }
}

void BM_LoopbackTransportVsPlainAsio(benchmark::State& state) {
    engine::Log::SetLevel(engine::LogLevel::Warning);
    constexpr size_t kTotal = 256u << 20;
    double transportS = 0, plainS = 0;
    for (auto _ : state) {
        // Transport: bytes delivered through RunNetwork on this thread.
        {
            NetworkManager::Reset();
            Listener l;
            std::atomic<bool> up{false};
            NetworkManager::mConnectedEvent.Add(&up, [&](bool ok) { up = ok; });
            size_t got = 0;
            uint64_t sum = 0;
            NetworkManager::mReceiveEvent.Add(&got, [&](const uint8_t* b, int begin, int len) {
                got += static_cast<size_t>(len);
                sum += b[begin];
            });
            NetworkManager::Connect("127.0.0.1", l.port);
            const int peer = l.Accept();
            while (!up) std::this_thread::yield();
            const auto t0 = Clock::now();
            std::thread writer([&] { WriteAll(peer, kTotal); });
            // A frame loop pumps once a frame, it does not spin: when a
            // pump finds nothing it sleeps a little, as the reference's
            // blocking read gives the processor up. A yield instead would
            // hand a whole time slice to any other busy process on the
            // core, which the blocking read never pays.
            while (got < kTotal) {
                const size_t before = got;
                NetworkManager::RunNetwork();
                if (got == before) std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
            transportS += Seconds(Clock::now() - t0);
            writer.join();
            benchmark::DoNotOptimize(sum);
            ::close(peer);
            NetworkManager::Reset();
        }
        // Plain Asio: a blocking read loop into one 10240-byte array.
        {
            Listener l;
            boost::asio::io_context io;
            boost::asio::ip::tcp::socket s(io);
            std::thread acceptor;
            int peer = -1;
            acceptor = std::thread([&] { peer = l.Accept(); });
            s.connect(
                {boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(l.port)});
            s.set_option(boost::asio::ip::tcp::no_delay(true));
            acceptor.join();
            std::vector<uint8_t> buf(NetworkManager::kChunkSize);
            size_t got = 0;
            uint64_t sum = 0;
            const auto t0 = Clock::now();
            std::thread writer([&] { WriteAll(peer, kTotal); });
            while (got < kTotal) {
                const size_t n = s.read_some(boost::asio::buffer(buf));
                got += n;
                sum += buf[0];
            }
            plainS += Seconds(Clock::now() - t0);
            writer.join();
            benchmark::DoNotOptimize(sum);
            ::close(peer);
        }
    }
    const double bytes = static_cast<double>(kTotal) * static_cast<double>(state.iterations());
    state.counters["transport_MB_per_s"] = bytes / transportS / 1e6;
    state.counters["plain_asio_MB_per_s"] = bytes / plainS / 1e6;
    state.counters["transport_over_plain"] = plainS / transportS;
}
BENCHMARK(BM_LoopbackTransportVsPlainAsio)->Unit(benchmark::kMillisecond)->Iterations(3);

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Two processors of those this program may run on: the writer's, and the
// receiving side's (the same one when there is only one).
struct Placement {
    cpu_set_t writer{}, receiver{}, all{};
};
Placement Place() {
    Placement p;
    sched_getaffinity(0, sizeof(p.all), &p.all);
    int chosen[2] = {-1, -1};
    for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu) {
        if (CPU_ISSET(cpu, &p.all)) chosen[n++] = cpu;
    }
    if (chosen[1] < 0) chosen[1] = chosen[0];
    CPU_ZERO(&p.writer);
    CPU_ZERO(&p.receiver);
    CPU_SET(chosen[0], &p.writer);
    CPU_SET(chosen[1], &p.receiver);
    return p;
}
void PinThisThread(const cpu_set_t& set) { pthread_setaffinity_np(pthread_self(), sizeof(set), &set); }

// CPU per byte received over loopback: the transport (its completion
// thread and the main thread's pumps) against a plain blocking recv loop
// reading as much at once as the transport does (NetworkManager's largest
// read, 64 KiB). One writer thread feeds either. Each side's CPU is the
// whole process's less the writer's; the frame loop's waits between pumps
// that found nothing are the loop's, not the transport's, and are left out.
// Where the threads run decides what a copy out of the kernel costs (the
// bytes are still in the writer's cache), so both sides get the same
// placement: the writer on one processor, every receiving thread (the
// reference's loop; the transport's frame loop and its completion thread,
// which starts on the main thread's processor) on another.
void BM_TransportCpuPerByte(benchmark::State& state) {
    engine::Log::SetLevel(engine::LogLevel::Warning);
    constexpr size_t kTotal = 256u << 20;
    constexpr size_t kRead = NetworkManager::kMaxPumpBytes;
    double transportCpu = 0, recvCpu = 0, transportWall = 0, recvWall = 0;
    uint64_t idlePumps = 0;
    const Placement place = Place();
    PinThisThread(place.receiver);
    for (auto _ : state) {
        {
            NetworkManager::Reset();
            Listener l;
            std::atomic<bool> up{false};
            NetworkManager::mConnectedEvent.Add(&up, [&](bool ok) { up = ok; });
            size_t got = 0;
            uint64_t sum = 0;
            NetworkManager::mReceiveEvent.Add(&got, [&](const uint8_t* b, int begin, int len) {
                got += static_cast<size_t>(len);
                sum += b[begin];
            });
            NetworkManager::Connect("127.0.0.1", l.port);
            const int peer = l.Accept();
            while (!up) std::this_thread::yield();
            double writerCpu = 0, idleCpu = 0;
            const double p0 = ProcessCpuSeconds();
            const auto t0 = Clock::now();
            std::thread writer([&] {
                PinThisThread(place.writer);
                const double c0 = ThreadCpuSeconds();
                WriteAll(peer, kTotal);
                writerCpu = ThreadCpuSeconds() - c0;
            });
            while (got < kTotal) {
                const size_t before = got;
                NetworkManager::RunNetwork();
                if (got == before) {
                    ++idlePumps;
                    const double c0 = ThreadCpuSeconds();
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
                    idleCpu += ThreadCpuSeconds() - c0;
                }
            }
            transportWall += Seconds(Clock::now() - t0);
            writer.join();
            transportCpu += ProcessCpuSeconds() - p0 - writerCpu - idleCpu;
            benchmark::DoNotOptimize(sum);
            ::close(peer);
            NetworkManager::Reset();
        }
        {
            Listener l;
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(l.port));
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
                state.SkipWithError("connect failed");
                ::close(fd);
                return;
            }
            const int peer = l.Accept();
            std::vector<uint8_t> buf(kRead);
            size_t got = 0;
            uint64_t sum = 0;
            double writerCpu = 0;
            const double p0 = ProcessCpuSeconds();
            const auto t0 = Clock::now();
            std::thread writer([&] {
                PinThisThread(place.writer);
                const double c0 = ThreadCpuSeconds();
                WriteAll(peer, kTotal);
                writerCpu = ThreadCpuSeconds() - c0;
            });
            while (got < kTotal) {
                const ssize_t k = ::recv(fd, buf.data(), buf.size(), 0);
                if (k <= 0) break;
                got += static_cast<size_t>(k);
                sum += buf[0];
            }
            recvWall += Seconds(Clock::now() - t0);
            writer.join();
            recvCpu += ProcessCpuSeconds() - p0 - writerCpu;
            benchmark::DoNotOptimize(sum);
            ::close(peer);
            ::close(fd);
        }
    }
    PinThisThread(place.all);
    const double kib = static_cast<double>(kTotal) / 1024.0 * static_cast<double>(state.iterations());
    state.counters["transport_cpu_ns_per_kib"] = transportCpu / kib * 1e9;
    state.counters["recv_cpu_ns_per_kib"] = recvCpu / kib * 1e9;
    state.counters["transport_cpu_over_recv"] = transportCpu / recvCpu;
    state.counters["transport_MB_per_s"] = kib * 1024.0 / transportWall / 1e6;
    state.counters["recv_MB_per_s"] = kib * 1024.0 / recvWall / 1e6;
    state.counters["idle_pumps"] = static_cast<double>(idlePumps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TransportCpuPerByte)->Unit(benchmark::kMillisecond)->Iterations(3);

// Frames out and back through the transport over a long run: heap
// allocations per frame once the first frames have warmed the caches.
void BM_TransportAllocationsPerFrame(benchmark::State& state) {
    engine::Log::SetLevel(engine::LogLevel::Warning);
    constexpr int kFrames = 20000;
    constexpr int kWarmup = 200;
    double perFrame = 0, mainPerFrame = 0;
    for (auto _ : state) {
        NetworkManager::Reset();
        Listener l;
        std::atomic<bool> up{false};
        NetworkManager::mConnectedEvent.Add(&up, [&](bool ok) { up = ok; });
        size_t got = 0;
        NetworkManager::mReceiveEvent.Add(
            &got, [&](const uint8_t*, int, int len) { got += static_cast<size_t>(len); });
        NetworkManager::Connect("127.0.0.1", l.port);
        const int peer = l.Accept();
        while (!up) std::this_thread::yield();
        // The peer echoes every byte, with a plain read/write loop that allocates nothing.
        std::thread echo([peer] {
            uint8_t buf[16384];
            for (;;) {
                const ssize_t k = ::recv(peer, buf, sizeof(buf), 0);
                if (k <= 0) return;
                if (::send(peer, buf, static_cast<size_t>(k), MSG_NOSIGNAL) != k) return;
            }
        });
        uint8_t frame[64];
        std::memset(frame, 7, sizeof(frame));
        uint64_t before = 0, beforeMain = 0;
        for (int i = 0; i < kFrames + kWarmup; ++i) {
            if (i == kWarmup) {
                before = benchalloc::Count();
                beforeMain = benchalloc::MainCount();
            }
            NetworkManager::SendData(frame, 0, sizeof(frame));
            const size_t want = static_cast<size_t>(i + 1) * sizeof(frame);
            while (got < want) NetworkManager::RunNetwork();
        }
        perFrame += static_cast<double>(benchalloc::Count() - before) / kFrames;
        mainPerFrame += static_cast<double>(benchalloc::MainCount() - beforeMain) / kFrames;
        ::shutdown(peer, SHUT_RDWR);
        echo.join();
        ::close(peer);
        NetworkManager::Reset();
    }
    state.counters["transport_allocs_per_frame"] = perFrame / static_cast<double>(state.iterations());
    state.counters["main_thread_allocs_per_frame"] =
        mainPerFrame / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TransportAllocationsPerFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
