#pragma once

// A small blocking TCP server on 127.0.0.1 for the transport tests. Every
// call has a time limit, so a broken transport fails the test instead of
// hanging it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

inline bool WaitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

class Peer {
public:
    explicit Peer(int fd = -1) : mFd(fd) {}
    Peer(Peer&& o) noexcept : mFd(o.mFd) { o.mFd = -1; }
    Peer& operator=(Peer&& o) noexcept {
        Close();
        mFd = o.mFd;
        o.mFd = -1;
        return *this;
    }
    ~Peer() { Close(); }
    bool Valid() const { return mFd >= 0; }
    void Close() {
        if (mFd >= 0) ::close(mFd);
        mFd = -1;
    }
    bool Send(const std::vector<uint8_t>& bytes) { return Send(bytes.data(), bytes.size()); }
    bool Send(const uint8_t* p, size_t n) {
        while (n > 0) {
            if (!WaitFor(mFd, POLLOUT, 5000)) return false;
            const ssize_t k = ::send(mFd, p, n, MSG_NOSIGNAL);
            if (k <= 0) return false;
            p += k;
            n -= static_cast<size_t>(k);
        }
        return true;
    }
    // Reads exactly n bytes, or fewer when the peer closes or time runs out.
    std::vector<uint8_t> Read(size_t n, int timeoutMs = 5000) {
        std::vector<uint8_t> out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        uint8_t buf[65536];
        while (out.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !WaitFor(mFd, POLLIN, static_cast<int>(left.count()))) break;
            const ssize_t k = ::recv(mFd, buf, std::min(sizeof(buf), n - out.size()), 0);
            if (k <= 0) break;
            out.insert(out.end(), buf, buf + k);
        }
        return out;
    }
    // True when the client closed its end (a read sees end of stream).
    bool SeesClose(int timeoutMs = 5000) {
        uint8_t b;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            if (!WaitFor(mFd, POLLIN, 50)) continue;
            const ssize_t k = ::recv(mFd, &b, 1, 0);
            if (k <= 0) return true;
        }
        return false;
    }
    int Fd() const { return mFd; }

private:
    int mFd;
};

class LoopbackServer {
public:
    // receiveBuffer > 0 shrinks the accepted sockets' receive buffer, so a
    // peer that does not read soon stops taking bytes.
    explicit LoopbackServer(int backlog = 16, int receiveBuffer = 0) {
        mFd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(mFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        if (receiveBuffer > 0)
            ::setsockopt(mFd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(mFd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ::listen(mFd, backlog);
        socklen_t len = sizeof(a);
        ::getsockname(mFd, reinterpret_cast<sockaddr*>(&a), &len);
        mPort = ntohs(a.sin_port);
    }
    ~LoopbackServer() { ::close(mFd); }
    int Port() const { return mPort; }
    Peer Accept(int timeoutMs = 5000) {
        if (!WaitFor(mFd, POLLIN, timeoutMs)) return Peer{};
        const int fd = ::accept(mFd, nullptr, nullptr);
        if (fd >= 0) {
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        }
        return Peer{fd};
    }

private:
    int mFd = -1;
    int mPort = 0;
};

// A port on which nothing listens: bound, then closed.
inline int RefusingPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Calls `step` (the frame) until `done` holds or the time runs out.
inline bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& step,
                      int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace nettest
