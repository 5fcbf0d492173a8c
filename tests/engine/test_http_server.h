/*
 * Gives HTTP client tests a local peer that records what it receives and then replies or stays
 * silent, and a second endpoint that refuses connections. The server runs its coroutines on one
 * background thread; a test builds an address with Url, sends its request and reads the records
 * back under a mutex. Each connection serves a single request.
 */
#pragma once

// A one-thread HTTP server for tests of form posts.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace enginetest {

namespace asio = boost::asio;
namespace http = boost::beast::http;

// A one-thread HTTP server on 127.0.0.1 at a port the OS picks. It records
// each request and answers with a fixed reply, or never answers.
class TestHttpServer {
public:
    enum class Mode { Reply, Silent };

    // The acceptor is bound and listening once the initializers are done, so Url works at once and
    // early clients wait in the backlog. Accept is spawned before the thread starts because run()
    // returns as soon as it finds no work.
    explicit TestHttpServer(Mode mode, int status = 200, std::string body = "ok")
        : mMode(mode),
          mStatus(status),
          mBody(std::move(body)),
          mAcceptor(mIo, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
        asio::co_spawn(mIo, Accept(), asio::detached);
        mThread = std::thread([this] { mIo.run(); });
    }
    // stop() makes run() return even though an accept or a silent connection is still pending. The
    // join must finish before the members are destroyed, since the thread uses them.
    ~TestHttpServer() {
        mIo.stop();
        mThread.join();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(mAcceptor.local_endpoint().port()) + path;
    }

    struct Seen {
        std::string method;
        std::string target;
        std::string host;
        std::string contentType;
        std::string body;
    };
    // Returns a copy, so the caller can read it while the server goes on recording. A request is
    // stored before its reply is written, so a client that has its answer will find its request
    // here.
    std::vector<Seen> Requests() const {
        std::lock_guard lock(mMutex);
        return mSeen;
    }

private:
    asio::awaitable<void> Accept() {
        for (;;) {
            asio::ip::tcp::socket socket = co_await mAcceptor.async_accept(asio::use_awaitable);
            // Each connection gets its own coroutine, so a silent one does not keep later clients
            // from being accepted.
            asio::co_spawn(mIo, Serve(std::move(socket)), asio::detached);
        }
    }

    asio::awaitable<void> Serve(asio::ip::tcp::socket socket) {
        boost::beast::flat_buffer buffer;
        http::request<http::string_body> request;
        boost::system::error_code ec;
        co_await http::async_read(socket, buffer, request,
                                  asio::redirect_error(asio::use_awaitable, ec));
        // A failed or incomplete read leaves no record, and the socket closes as the coroutine
        // ends.
        if (ec) co_return;
        {
            std::lock_guard lock(mMutex);
            mSeen.push_back({std::string(request.method_string()), std::string(request.target()),
                             std::string(request[http::field::host]),
                             std::string(request[http::field::content_type]), request.body()});
        }
        if (mMode == Mode::Silent) {
            // Hold the connection open until the server stops.
            asio::steady_timer forever(mIo, std::chrono::hours(1));
            // The socket lives in this coroutine's frame, so staying suspended here is what keeps
            // the connection open.
            co_await forever.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            co_return;
        }
        http::response<http::string_body> response{static_cast<http::status>(mStatus), 11};
        response.body() = mBody;
        // Derives Content-Length from the body, so it has to follow the body assignment.
        response.prepare_payload();
        co_await http::async_write(socket, response, asio::redirect_error(asio::use_awaitable, ec));
        socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    }

    // The reply settings are fixed at construction, before the thread starts, so the thread reads
    // them without the lock.
    Mode mMode;
    int mStatus;
    std::string mBody;
    // Declared before the acceptor, which is constructed from it.
    asio::io_context mIo;
    asio::ip::tcp::acceptor mAcceptor;
    std::thread mThread;
    // Guards mSeen, which the server thread appends to and the test thread copies; mutable so that
    // the const Requests can lock it.
    mutable std::mutex mMutex;
    std::vector<Seen> mSeen;
};

// A URL on 127.0.0.1 where nothing listens: the port stays bound (so no
// other test takes it) but accepts nothing, so connecting is refused.
class RefusingEndpoint {
public:
    RefusingEndpoint() : mSocket(mIo) {
        mSocket.open(asio::ip::tcp::v4());
        mSocket.bind(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(mSocket.local_endpoint().port()) + path;
    }

private:
    // Never run: opening and binding are synchronous calls, and the socket only needs a context to
    // belong to.
    asio::io_context mIo;
    asio::ip::tcp::socket mSocket;
};

}  // namespace enginetest
