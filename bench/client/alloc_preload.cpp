// Preloaded into the real client (LD_PRELOAD) to count what its main thread
// pays, without a line of the client's own code knowing:
//   - heap allocations: malloc and its relatives, wrapped around glibc's;
//   - frames: the frame clock sleeps once a frame until the next is due;
//   - CPU time of the main thread.
//
// TB_ALLOC_WINDOW="FROM,TO" (seconds since the program started) and
// TB_ALLOC_OUT=FILE: at TO one line goes to FILE with what the main thread
// did between FROM and TO:
//   allocations=N sleeps=N cpu_ns=N wall_ns=N
// Without both variables it counts and writes nothing. With
// TB_ALLOC_TRACE=FILE as well, the call stacks of the window's first 3000
// main-thread allocations go to that file, as addresses in their programs
// (addr2line -f -C -e PROGRAM ADDRESS... names them).

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t align, size_t size);
}

namespace {

pthread_t gMain;
std::atomic<bool> gArmed{false};
// Written by the main thread alone, read by the sampler.
std::atomic<uint64_t> gAllocations{0};
std::atomic<uint64_t> gSleeps{0};

double gFrom = 0.0, gTo = 0.0;
char gOut[4096];

// The stacks of allocations: main thread only, so no lock.
std::atomic<bool> gInWindow{false};
int gTraceFd = -1;
int gTraceLeft = 0;
bool gTracing = false;  // backtrace may allocate itself

inline bool OnMain() { return gArmed.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), gMain); }

void Trace() {
    if (gTraceFd < 0 || gTraceLeft <= 0 || gTracing || !gInWindow.load(std::memory_order_relaxed)) return;
    gTracing = true;
    --gTraceLeft;
    void* frames[16];
    const int n = backtrace(frames, 16);
    if (write(gTraceFd, "----\n", 5) == 5 && n > 2) backtrace_symbols_fd(frames + 2, n - 2, gTraceFd);
    gTracing = false;
}

inline void Bump(std::atomic<uint64_t>& c) {
    if (!OnMain()) return;
    c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (&c == &gAllocations) Trace();
}

uint64_t Ns(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

void SleepUntil(uint64_t monotonicNs) {
    timespec t{static_cast<time_t>(monotonicNs / 1000000000ull), static_cast<long>(monotonicNs % 1000000000ull)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

struct Sample {
    uint64_t allocations, sleeps, cpu, wall;
};

Sample Take(clockid_t mainCpu) {
    return {gAllocations.load(std::memory_order_relaxed), gSleeps.load(std::memory_order_relaxed), Ns(mainCpu),
            Ns(CLOCK_MONOTONIC)};
}

void* Sampler(void* arg) {
    const uint64_t start = *static_cast<uint64_t*>(arg);
    clockid_t mainCpu;
    if (pthread_getcpuclockid(gMain, &mainCpu) != 0) return nullptr;
    SleepUntil(start + static_cast<uint64_t>(gFrom * 1e9));
    const Sample a = Take(mainCpu);
    gInWindow = true;
    SleepUntil(start + static_cast<uint64_t>(gTo * 1e9));
    const Sample b = Take(mainCpu);
    gInWindow = false;
    char line[256];
    const int n = std::snprintf(line, sizeof line, "allocations=%llu sleeps=%llu cpu_ns=%llu wall_ns=%llu\n",
                                static_cast<unsigned long long>(b.allocations - a.allocations),
                                static_cast<unsigned long long>(b.sleeps - a.sleeps),
                                static_cast<unsigned long long>(b.cpu - a.cpu),
                                static_cast<unsigned long long>(b.wall - a.wall));
    const int fd = open(gOut, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (n > 0 && write(fd, line, static_cast<size_t>(n)) < 0) {
            // Nothing to tell anyone: the reader finds no figure.
        }
        close(fd);
    }
    return nullptr;
}

__attribute__((constructor)) void Arm() {
    const char* window = std::getenv("TB_ALLOC_WINDOW");
    const char* out = std::getenv("TB_ALLOC_OUT");
    if (!window || !out || std::strlen(out) >= sizeof gOut) return;
    if (std::sscanf(window, "%lf,%lf", &gFrom, &gTo) != 2 || !(gFrom >= 0.0) || !(gTo > gFrom)) return;
    std::strcpy(gOut, out);
    if (const char* trace = std::getenv("TB_ALLOC_TRACE")) {
        gTraceLeft = 3000;
        gTraceFd = open(trace, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        void* frames[4];
        backtrace(frames, 4);  // loads the unwinder now, not inside a malloc
    }
    gMain = pthread_self();
    static uint64_t start = Ns(CLOCK_MONOTONIC);
    pthread_t sampler;
    if (pthread_create(&sampler, nullptr, &Sampler, &start) != 0) return;
    pthread_detach(sampler);
    gArmed.store(true, std::memory_order_relaxed);
}

using NanosleepFn = int (*)(const timespec*, timespec*);
using ClockNanosleepFn = int (*)(clockid_t, int, const timespec*, timespec*);

}  // namespace

extern "C" {

void* malloc(size_t size) {
    Bump(gAllocations);
    return __libc_malloc(size);
}

void* calloc(size_t n, size_t size) {
    Bump(gAllocations);
    return __libc_calloc(n, size);
}

void* realloc(void* p, size_t size) {
    Bump(gAllocations);
    return __libc_realloc(p, size);
}

void* memalign(size_t align, size_t size) {
    Bump(gAllocations);
    return __libc_memalign(align, size);
}

void* aligned_alloc(size_t align, size_t size) {
    Bump(gAllocations);
    return __libc_memalign(align, size);
}

int posix_memalign(void** out, size_t align, size_t size) {
    Bump(gAllocations);
    void* p = __libc_memalign(align, size);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}

// The frame clock's sleep: std::this_thread::sleep_for ends in nanosleep.
int nanosleep(const timespec* req, timespec* rem) {
    Bump(gSleeps);
    static NanosleepFn real = reinterpret_cast<NanosleepFn>(dlsym(RTLD_NEXT, "nanosleep"));
    return real(req, rem);
}

int clock_nanosleep(clockid_t clock, int flags, const timespec* req, timespec* rem) {
    Bump(gSleeps);
    static ClockNanosleepFn real = reinterpret_cast<ClockNanosleepFn>(dlsym(RTLD_NEXT, "clock_nanosleep"));
    return real(clock, flags, req, rem);
}

}  // extern "C"
