/*
 * Runs a connection attempt as a chain of asynchronous steps on one strand: resolve, TCP connect,
 * TLS handshake for wss, WebSocket upgrade, then a read loop beside a write queue. Calls from the
 * client are posted to the strand, and results are posted back to the main thread, so session
 * state needs no lock. Received bytes are counted in a ReceiveWindow shared with the client; when
 * it is full the read loop pauses until the reader releases some. However many steps fail, the
 * session reports at most one end.
 */
#include "net/websocket_client.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/url/parse.hpp>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <type_traits>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "net/io_service.h"
#include "net/transport_clock.h"

namespace net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

constexpr std::string_view kTag = "net";

std::mutex gCaMutex;
std::optional<std::string> gCaFile;

// Returns a copy, so the lock is not held while the certificates are loaded.
std::optional<std::string> CaFile() {
    std::lock_guard lock(gCaMutex);
    return gCaFile;
}

struct Target {
    bool tls = false;
    std::string host;       // for resolution and certificate checks
    std::string port;
    std::string hostField;  // the Host header
    std::string resource;   // path and query
};

// An address that does not parse gives an empty host, which Resolve later reports through onError
// like other connect failures. A wss address with no port or path gets port 443 and resource "/";
// with the query "a=1" the resource is "/?a=1". For an IPv6 address, host has no brackets while
// hostField keeps them.
Target ParseTarget(const std::string& url) {
    Target t;
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed) return t;
    const boost::urls::url_view& u = *parsed;
    t.tls = u.scheme() == "wss";
    t.host = u.host_address();
    const std::string defaultPort = t.tls ? "443" : "80";
    t.port = u.has_port() && !u.port().empty() ? std::string(u.port()) : defaultPort;
    t.hostField = std::string(u.encoded_host_and_port());
    t.resource = u.encoded_path().empty() ? "/" : std::string(u.encoded_path());
    if (u.has_query()) t.resource += "?" + std::string(u.encoded_query());
    return t;
}

}  // namespace

// One connection attempt and what follows it, on its own strand.
class WebSocketClient::Session : public std::enable_shared_from_this<Session> {
public:
    virtual ~Session() = default;
    virtual void Start() = 0;
    virtual void Send(std::vector<uint8_t> bytes) = 0;
    virtual void Close() = 0;
};

namespace {

using Handlers = WebSocketClient::Handlers;
using Strand = asio::strand<asio::io_context::executor_type>;

template <bool Tls>
class SessionImpl final : public WebSocketClient::Session {
public:
    using Plain = websocket::stream<beast::tcp_stream>;
    using Secure = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
    using Stream = std::conditional_t<Tls, Secure, Plain>;

    // Members are built in the order they are declared, not the order written here: the strand
    // must come before the resolver, timer and stream that run on it, and the TLS context before
    // the stream made from it.
    SessionImpl(Target target, std::weak_ptr<Handlers> handlers, WebSocketClient::Options options,
                std::shared_ptr<ReceiveWindow> window)
        : mTarget(std::move(target)), mHandlers(std::move(handlers)), mOptions(options),
          mWindow(std::move(window)), mStrand(asio::make_strand(IoService::Instance().Context())),
          mResolver(mStrand), mPause(mStrand), mTls(MakeContext()), mWs(MakeStream()) {}

    void Start() override {
        asio::post(mStrand, [self = Self()] { self->Resolve(); });
    }

    void Send(std::vector<uint8_t> bytes) override {
        asio::post(mStrand, [self = Self(), bytes = std::move(bytes)]() mutable {
            if (self->mClosing || self->mDone) return;
            // mQueuedBytes includes the message being written, since it shrinks only when a write
            // completes. With a limit of 1000 and 900 queued, a message of 100 bytes is accepted
            // and one of 101 is dropped; the connection stays up.
            if (self->mQueuedBytes + bytes.size() > self->mOptions.maxQueuedBytes) {
                engine::Log::Error(kTag, "Push Fail|{}", bytes.size());
                engine::Log::Error(kTag, "Data Overflow");
                return;
            }
            self->mQueuedBytes += bytes.size();
            self->mWrites.push_back(std::move(bytes));
            // Messages sent before the upgrade is done wait in mWrites, and Upgrade starts them.
            // While a write is running, its completion picks up the next one.
            if (self->mOpen && !self->mWriting) self->WriteNext();
        });
    }

    void Close() override {
        asio::post(mStrand, [self = Self()] {
            if (self->mClosing) return;
            // Set before anything is cancelled, so that the handlers which then complete neither
            // start another step nor report an error.
            self->mClosing = true;
            self->mPause.cancel();
            // An open connection says goodbye with a closing handshake before the socket goes.
            // Earlier there is no WebSocket to close, so the pending lookup or connect is cut off
            // instead.
            if (self->mOpen && !self->mDone) {
                self->mWs.async_close(websocket::close_code::normal, [self](const error_code&) {
                    self->CloseSocket();
                });
                return;
            }
            self->mResolver.cancel();
            self->CloseSocket();
        });
    }

private:
    std::shared_ptr<SessionImpl> Self() { return std::static_pointer_cast<SessionImpl>(shared_from_this()); }

    // A plain connection makes no TLS context: each costs a good part of a
    // connect on loopback.
    struct NoTls {};
    using TlsContext = std::conditional_t<Tls, ssl::context, NoTls>;

    // The CA file adds to the system's certificates rather than replacing them. A store or file
    // that cannot be loaded is only logged here; with verify_peer set, a server whose chain cannot
    // be checked then fails the TLS handshake.
    static TlsContext MakeContext() {
        if constexpr (Tls) {
            ssl::context ctx(ssl::context::tls_client);
            error_code ec;
            ctx.set_default_verify_paths(ec);
            if (ec) engine::Log::Warning(kTag, "no system certificate store: {}", ec.message());
            if (std::optional<std::string> ca = CaFile()) {
                ctx.load_verify_file(*ca, ec);
                if (ec) engine::Log::Error(kTag, "CA file {} unreadable: {}", *ca, ec.message());
            }
            ctx.set_verify_mode(ssl::verify_peer);
            return ctx;
        } else {
            return NoTls{};
        }
    }

    Stream MakeStream() {
        if constexpr (Tls) return Stream(mStrand, mTls);
        else return Stream(mStrand);
    }

    beast::tcp_stream& Lowest() { return beast::get_lowest_layer(mWs); }

    // Errors are ignored because the socket may not be connected yet or may be closed already.
    // Closing also completes whatever is still pending on it with an error.
    void CloseSocket() {
        error_code ec;
        Lowest().socket().shutdown(tcp::socket::shutdown_both, ec);
        Lowest().close();
    }

    // Posts a notification to the main thread; handlers that have gone by
    // then (the client was destroyed) are not called.
    template <typename F>
    void Notify(F fn) {
        // The lambda is mutable so that `fn` can move its message bytes on to the handler instead
        // of copying them.
        engine::MainThread::Post([handlers = mHandlers, fn = std::move(fn)]() mutable {
            if (std::shared_ptr<Handlers> h = handlers.lock()) fn(*h);
        });
    }

    // The end of the connection: one close or error notification.
    void Finish(std::string text, bool closed) {
        // The first cause wins. CloseSocket below makes the other pending operations fail, and
        // their handlers come back here, so mDone has to be set before it.
        if (mDone) return;
        mDone = true;
        mPause.cancel();
        CloseSocket();
        // After a requested close the owner hears nothing, whichever way the connection ended.
        if (mClosing) return;
        if (closed) {
            Notify([text = std::move(text)](Handlers& h) { if (h.onClose) h.onClose(text); });
        } else {
            Notify([text = std::move(text)](Handlers& h) { if (h.onError) h.onError(text); });
        }
    }

    // Guards the start of a completion handler: true means that the session has been finished and
    // the caller must return.
    bool Failed(const error_code& ec, std::string_view step) {
        if (!ec) return false;
        Finish(fmt::format("{}: {}", step, ec.message()), false);
        return true;
    }

    void Resolve() {
        // Close may run on the strand between two steps, when there is nothing pending to cancel,
        // so each step checks again before it starts more work.
        if (mClosing) return;
        if (mTarget.host.empty()) {
            Finish("not a ws:// or wss:// address", false);
            return;
        }
        mResolver.async_resolve(mTarget.host, mTarget.port,
                                [self = Self()](const error_code& ec, tcp::resolver::results_type results) {
                                    if (self->Failed(ec, "resolve " + self->mTarget.host)) return;
                                    self->ConnectTcp(results);
                                });
    }

    void ConnectTcp(const tcp::resolver::results_type& results) {
        if (mClosing) return;
        // One time limit covers the whole attempt over all resolved endpoints, not each endpoint
        // separately.
        Lowest().expires_after(mOptions.ioTimeout);
        Lowest().async_connect(results, [self = Self()](const error_code& ec, const tcp::endpoint&) {
            if (self->Failed(ec, "connect")) return;
            error_code ignored;
            // Lets small frames go out at once rather than wait for earlier data to be
            // acknowledged. A failure costs only delay, so it does not end the connect.
            self->Lowest().socket().set_option(tcp::no_delay(true), ignored);
            if constexpr (Tls) self->HandshakeTls();
            else self->Upgrade();
        });
    }

    void HandshakeTls() {
        if constexpr (Tls) {
            if (mClosing) return;
            auto& tls = mWs.next_layer();
            // The server picks its certificate by the name sent here (SNI);
            // an address is not a name and is not sent.
            error_code ec;
            // The parsed address itself is not used: an error here means that the host is a name,
            // and only then is the name set.
            asio::ip::make_address(mTarget.host, ec);
            if (ec && !SSL_set_tlsext_host_name(tls.native_handle(), mTarget.host.c_str())) {
                Finish("TLS: cannot set the server name", false);
                return;
            }
            // verify_peer alone checks the certificate chain; this also requires the certificate
            // to be issued for the host asked for.
            tls.set_verify_callback(ssl::host_name_verification(mTarget.host));
            Lowest().expires_after(mOptions.ioTimeout);
            tls.async_handshake(ssl::stream_base::client, [self = Self()](const error_code& e) {
                if (self->Failed(e, "TLS handshake")) return;
                self->Upgrade();
            });
        }
    }

    void Upgrade() {
        if (mClosing) return;
        // From here the WebSocket stream keeps its own time limits. The deadline left from the
        // previous step would otherwise cut off a healthy connection.
        Lowest().expires_never();
        websocket::stream_base::timeout timeouts{};
        // Beast applies this limit to the closing handshake too, so a peer that never answers a
        // close cannot hold the session.
        timeouts.handshake_timeout = mOptions.ioTimeout;
        // A connection on which nothing is sent for a long time is not an error and stays open.
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        mWs.set_option(timeouts);
        mWs.set_option(websocket::stream_base::decorator(
            [](websocket::request_type& req) { req.set(beast::http::field::user_agent, "tankbattle"); }));
        // A longer message makes the read fail with message_too_big, which OnRead handles apart
        // from other errors.
        mWs.read_message_max(mOptions.maxMessageSize);
        mWs.binary(true);
        mWs.async_handshake(mTarget.hostField, mTarget.resource, [self = Self()](const error_code& ec) {
            if (self->Failed(ec, "WebSocket upgrade")) return;
            if (self->mClosing) return;
            self->mOpen = true;
            // Posted before the first read starts, so the owner learns of the open before it gets
            // a message.
            self->Notify([](Handlers& h) { if (h.onOpen) h.onOpen(); });
            self->Read();
            if (!self->mWrites.empty() && !self->mWriting) self->WriteNext();
        });
    }

    // One read is pending at a time, and its handler holds the session, which keeps mBuffer alive
    // until the read completes.
    void Read() {
        mWs.async_read(mBuffer, [self = Self()](const error_code& ec, size_t) { self->OnRead(ec); });
    }

    void OnRead(const error_code& ec) {
        // A failed write may have ended the connection while this read was pending.
        if (mDone) return;
        if (ec == websocket::error::closed) {
            const websocket::close_reason& why = mWs.reason();
            std::string text(why.reason.data(), why.reason.size());
            // A close with no reason text still ends the connection; callers
            // only see a close through a non-empty text.
            if (text.empty()) text = fmt::format("closed by the server (code {})", static_cast<int>(why.code));
            Finish(std::move(text), true);
            return;
        }
        if (ec == websocket::error::message_too_big) {
            if (!mClosing) {
                engine::Log::Error(kTag, "WebSocket message over {} bytes: closing the connection",
                                   mOptions.maxMessageSize);
            }
            Finish(fmt::format("message over {} bytes", mOptions.maxMessageSize), false);
            return;
        }
        if (Failed(ec, "receive")) return;
        const auto arrived = TransportClock::Now();
        // Text messages are passed on as their bytes too.
        const auto data = mBuffer.cdata();
        // flat_buffer keeps its content in one contiguous block, so a pointer and a size cover the
        // whole message.
        const auto* p = static_cast<const uint8_t*>(data.data());
        std::vector<uint8_t> bytes(p, p + data.size());
        // async_read appends to the buffer; without this the next message would begin with the
        // bytes of this one.
        mBuffer.consume(mBuffer.size());
        if (mClosing) {
            Read();  // the closing handshake reads on to the peer's close
            return;
        }
        // Counted before the receiver can see them, so that its release
        // never comes first.
        std::weak_ptr<SessionImpl> weak = Self();
        // With the limits WebSocket passes (655360 held, 614399 the largest message), a read may
        // start while at most 40961 bytes are held. After a single message of 50000 bytes the next
        // read waits until 9039 of them are released.
        const bool readOn = mWindow->Take(bytes.size(), [weak] { Resume(weak); });
        Notify([bytes = std::move(bytes), arrived](Handlers& h) mutable {
            if (h.onMessage) h.onMessage(std::move(bytes), arrived);
        });
        if (readOn) {
            Read();
            return;
        }
        // The wait owns the session while nothing else is pending, and goes
        // with the io_context like any handler.
        mPause.expires_at(asio::steady_timer::time_point::max());
        mPause.async_wait([self = Self()](const error_code&) {
            if (self->mDone || self->mClosing) return;
            self->Read();
        });
    }

    // Any thread: the window has room again.
    static void Resume(const std::weak_ptr<SessionImpl>& weak) {
        if (std::shared_ptr<SessionImpl> self = weak.lock()) {
            // Posting matters for order as well as for the timer's thread: a release may come
            // before OnRead has begun its wait, and on the strand the cancel runs after that, so
            // the wake-up is not lost.
            asio::post(self->mStrand, [self] { self->mPause.cancel(); });
        }
    }

    // Needs a non-empty queue and no write in progress, as Beast allows one at a time. The buffer
    // refers to the front element's bytes, which stay put while Send appends, so the element is
    // removed only on completion.
    void WriteNext() {
        mWriting = true;
        mWs.async_write(asio::buffer(mWrites.front()), [self = Self()](const error_code& ec, size_t) {
            self->mWriting = false;
            // Subtracted even when the write failed, and before the pop, while the size can still
            // be read.
            self->mQueuedBytes -= self->mWrites.front().size();
            self->mWrites.pop_front();
            if (self->mDone || self->Failed(ec, "send")) return;
            if (!self->mWrites.empty() && !self->mClosing) self->WriteNext();
        });
    }

    Target mTarget;
    // Weak, so that the client alone decides how long its handlers may be called.
    std::weak_ptr<Handlers> mHandlers;
    WebSocketClient::Options mOptions;
    std::shared_ptr<ReceiveWindow> mWindow;
    Strand mStrand;
    tcp::resolver mResolver;
    asio::steady_timer mPause;  // waits while the receive window is full
    TlsContext mTls;
    Stream mWs;
    beast::flat_buffer mBuffer;
    std::deque<std::vector<uint8_t>> mWrites;
    size_t mQueuedBytes = 0;
    bool mOpen = false;
    // From the start of a write to its completion; keeps Send and Upgrade from starting a second
    // one.
    bool mWriting = false;
    bool mClosing = false;  // asked to close: nothing more is delivered
    bool mDone = false;     // the connection has ended
};

}  // namespace

WebSocketClient::WebSocketClient(std::string url, Handlers handlers, Options options)
    : mUrl(std::move(url)), mHandlers(std::make_shared<Handlers>(std::move(handlers))), mOptions(options) {}

// Close ends the session on its strand, but notifications may already wait on the main thread.
// Dropping the handlers makes those do nothing.
WebSocketClient::~WebSocketClient() {
    Close();
    mHandlers.reset();
}

void WebSocketClient::Connect() {
    Close();
    Target target = ParseTarget(mUrl);
    // A window of its own for each attempt: bytes of the last connection that are still unreleased
    // do not hold this one back.
    mWindow = std::make_shared<ReceiveWindow>(mOptions.maxHeldBytes, mOptions.maxMessageSize);
    std::shared_ptr<Session> session;
    if (target.tls) session = std::make_shared<SessionImpl<true>>(std::move(target), mHandlers, mOptions, mWindow);
    else session = std::make_shared<SessionImpl<false>>(std::move(target), mHandlers, mOptions, mWindow);
    // NOTE: only the session's pending handlers own it, so it never outlives
    // the io_context (IoService::Restart drops them together).
    mSession = session;
    // The local pointer keeps the session alive until Start has posted a handler that owns it.
    session->Start();
}

// Without a live session the bytes are dropped and nothing is logged.
void WebSocketClient::Send(std::vector<uint8_t> bytes) {
    if (std::shared_ptr<Session> s = mSession.lock()) s->Send(std::move(bytes));
}

// The reference is dropped at once, so later sends go nowhere, while the session finishes its
// closing handshake by itself.
void WebSocketClient::Close() {
    if (std::shared_ptr<Session> s = mSession.lock()) s->Close();
    mSession.reset();
}

// Tries the file in a throwaway context first, so a bad path is reported here and the earlier
// setting stays. The path is read when a TLS session is made, so connections that already exist
// are not affected.
bool WebSocketClient::SetCaFile(const std::string& path, std::string& error) {
    ssl::context probe(ssl::context::tls_client);
    error_code ec;
    probe.load_verify_file(path, ec);
    if (ec) {
        error = "cannot read CA certificates from " + path + ": " + ec.message();
        return false;
    }
    std::lock_guard lock(gCaMutex);
    gCaFile = path;
    return true;
}

// TLS connections made afterwards rely on the system's certificates alone.
void WebSocketClient::ClearCaFile() {
    std::lock_guard lock(gCaMutex);
    gCaFile.reset();
}

}  // namespace net
