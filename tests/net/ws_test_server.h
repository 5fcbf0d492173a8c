/*
 * Plays the server side of a WebSocket conversation: one object listens on a loopback port and
 * hands out peers, and each peer call carries out one step of the protocol. The server object owns
 * the io_context and the optional TLS context; peers hold only a reference to the io_context, so
 * the server must outlive them. Network steps share one pattern: start an asynchronous operation
 * whose handler stores the error and sets a flag, then pump the context until the flag is set or
 * time is up. Messages can be exchanged only after the upgrade has succeeded.
 */
#pragma once

// A WebSocket server on 127.0.0.1 for the transport tests, driven step by
// step from the test's own thread (each call runs a private io_context until
// its operation completes or its time limit passes, so a broken client fails
// the test instead of hanging it). TLS when given a certificate.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_certificate.h"

namespace nettest {

namespace wsasio = boost::asio;
namespace wsbeast = boost::beast;

class WsTestPeer {
public:
    using Plain = wsbeast::websocket::stream<wsbeast::tcp_stream>;
    using Secure = wsbeast::websocket::stream<wsbeast::ssl_stream<wsbeast::tcp_stream>>;

    // The null test on tls decides which of the two streams is built. Exactly one is filled, and
    // that stays so for the life of the peer.
    WsTestPeer(wsasio::io_context& io, wsasio::ip::tcp::socket socket, wsasio::ssl::context* tls) : mIo(io) {
        if (tls) mSecure.emplace(std::move(socket), *tls);
        else mPlain.emplace(std::move(socket));
    }

private:
    // Declared before its users: its return type is deduced.
    template <typename F>
    auto Visit(F&& f) {
        // Dereferencing mPlain relies on the constructor having filled one stream. f is compiled
        // for both stream types and must return the same type for each, or the deduced return type
        // of Visit would conflict.
        if (mSecure) return f(*mSecure);
        return f(*mPlain);
    }

public:
    // The TLS handshake (if any) and the WebSocket upgrade.
    bool Upgrade(int timeoutMs = 5000) {
        // TLS has to be finished before the HTTP upgrade can be read through it. Each stage gets
        // the whole limit, so a secure upgrade may take up to 10 seconds at the default of 5000.
        if (mSecure) {
            bool done = false;
            wsbeast::error_code ec;
            mSecure->next_layer().async_handshake(wsasio::ssl::stream_base::server, [&](wsbeast::error_code e) {
                ec = e;
                done = true;
            });
            if (!Run(done, timeoutMs) || ec) return false;
        }
        return Visit([&](auto& ws) {
            bool done = false;
            wsbeast::error_code ec;
            ws.async_accept([&](wsbeast::error_code e) {
                ec = e;
                done = true;
            });
            return Run(done, timeoutMs) && !ec;
        });
    }

    // Reads the client's upgrade request and hangs up without answering.
    bool ReadRequestThenHangUp(int timeoutMs = 5000) {
        return Visit([&](auto& ws) {
            wsbeast::flat_buffer buffer;
            wsbeast::http::request<wsbeast::http::string_body> request;
            bool done = false;
            wsbeast::error_code ec;
            // Reads the HTTP request from the layer below the WebSocket stream, so the stream
            // never sees it and sends no reply.
            wsbeast::http::async_read(ws.next_layer(), buffer, request, [&](wsbeast::error_code e, size_t) {
                ec = e;
                done = true;
            });
            // The result is fixed before hanging up: it tells whether a whole request arrived,
            // while the socket is closed in either case.
            const bool ok = Run(done, timeoutMs) && !ec;
            wsbeast::error_code ignored;
            wsbeast::get_lowest_layer(ws).socket().shutdown(wsasio::ip::tcp::socket::shutdown_both, ignored);
            wsbeast::get_lowest_layer(ws).close();
            return ok;
        });
    }

    bool Send(const std::vector<uint8_t>& bytes, bool text = false, int timeoutMs = 5000) {
        return Visit([&](auto& ws) {
            // The mode is a setting of the stream that outlasts one message, so it is set again
            // before each write. False sends a binary message.
            ws.text(text);
            bool done = false;
            wsbeast::error_code ec;
            ws.async_write(wsasio::buffer(bytes), [&](wsbeast::error_code e, size_t) {
                ec = e;
                done = true;
            });
            return Run(done, timeoutMs) && !ec;
        });
    }

    // One message; none on close, error or time-out.
    std::optional<std::vector<uint8_t>> Read(int timeoutMs = 5000, bool* wasBinary = nullptr) {
        // The return type is spelled out because the lambda returns both nullopt and a vector,
        // which deduction could not reconcile.
        return Visit([&](auto& ws) -> std::optional<std::vector<uint8_t>> {
            wsbeast::flat_buffer buffer;
            bool done = false;
            wsbeast::error_code ec;
            ws.async_read(buffer, [&](wsbeast::error_code e, size_t) {
                ec = e;
                done = true;
            });
            // On a time-out the handler has not run, so ec still means no error; that is how
            // LastError tells a time-out from a close or a failure.
            if (!Run(done, timeoutMs) || ec) {
                mLastError = ec;
                return std::nullopt;
            }
            if (wasBinary) *wasBinary = ws.got_binary();
            const auto data = buffer.cdata();
            // A flat_buffer holds its bytes in one block, so a pointer range covers the message.
            // An empty message gives an empty vector, not nullopt.
            const auto* p = static_cast<const uint8_t*>(data.data());
            return std::vector<uint8_t>(p, p + data.size());
        });
    }

    // An orderly close with this reason (may be empty).
    bool Close(const std::string& reason = "", int timeoutMs = 5000) {
        return Visit([&](auto& ws) {
            wsbeast::websocket::close_reason why(wsbeast::websocket::close_code::normal);
            // A close frame has room for 123 bytes of reason: 125 for a control payload less two
            // for the code.
            why.reason = reason;
            bool done = false;
            wsbeast::error_code ec;
            // Completes once the client has answered with its own close frame, so the client must
            // be reading meanwhile.
            ws.async_close(why, [&](wsbeast::error_code e) {
                ec = e;
                done = true;
            });
            return Run(done, timeoutMs) && !ec;
        });
    }

    wsbeast::error_code LastError() const { return mLastError; }

private:
    bool Run(bool& done, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // A context that ran out of work stays stopped, and run_one_for would then return at once
        // without running a handler.
        mIo.restart();
        while (!done && std::chrono::steady_clock::now() < end) {
            // Short slices let the loop look at the flag and the clock again, so the limit is
            // overrun by about 20 ms at most if handlers are quick.
            mIo.run_one_for(std::chrono::milliseconds(20));
        }
        return done;
    }

    wsasio::io_context& mIo;
    std::optional<Plain> mPlain;
    std::optional<Secure> mSecure;
    // Written only when Read fails; a later success leaves the old value in place.
    wsbeast::error_code mLastError;
};

class WsTestServer {
public:
    // Port 0 lets the system pick a free port, so tests can run side by side; Port() tells which
    // one it was.
    explicit WsTestServer(const testsupport::TestCertificate* cert = nullptr)
        : mAcceptor(mIo, wsasio::ip::tcp::endpoint(wsasio::ip::make_address("127.0.0.1"), 0)) {
        if (cert) {
            mTls = std::make_unique<wsasio::ssl::context>(wsasio::ssl::context::tls_server);
            mTls->use_certificate_chain(wsasio::buffer(cert->certPem));
            mTls->use_private_key(wsasio::buffer(cert->keyPem), wsasio::ssl::context::pem);
        }
    }
    int Port() const { return mAcceptor.local_endpoint().port(); }

    // The next TCP connection, not yet upgraded; null on time-out.
    std::unique_ptr<WsTestPeer> Accept(int timeoutMs = 5000) {
        std::optional<wsasio::ip::tcp::socket> socket;
        bool done = false;
        mAcceptor.async_accept([&](wsbeast::error_code ec, wsasio::ip::tcp::socket s) {
            if (!ec) socket.emplace(std::move(s));
            done = true;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        mIo.restart();
        while (!done && std::chrono::steady_clock::now() < end) mIo.run_one_for(std::chrono::milliseconds(20));
        if (!done) {
            // The handler refers to locals of this call, so the pending accept is cancelled and
            // its handler run before they go away. If a connection completed just at the limit,
            // poll fills the socket and it is still returned.
            mAcceptor.cancel();
            mIo.restart();
            mIo.poll();
        }
        if (!socket) return nullptr;
        return std::make_unique<WsTestPeer>(mIo, std::move(*socket), mTls.get());
    }

    // Accept and Upgrade in one.
    std::unique_ptr<WsTestPeer> AcceptUpgraded(int timeoutMs = 5000) {
        std::unique_ptr<WsTestPeer> peer = Accept(timeoutMs);
        // A failed upgrade drops the peer, which closes its connection. The limit applies to
        // accepting and upgrading separately.
        if (peer && !peer->Upgrade(timeoutMs)) return nullptr;
        return peer;
    }

private:
    // Declared first because the acceptor is built on it and must be destroyed before it.
    wsasio::io_context mIo;
    wsasio::ip::tcp::acceptor mAcceptor;
    std::unique_ptr<wsasio::ssl::context> mTls;
};

}  // namespace nettest
