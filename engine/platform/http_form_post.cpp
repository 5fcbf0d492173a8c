/*
 * Posts a form over HTTP or HTTPS in the background and leaves the outcome where the caller can
 * poll for it. The constructor parses the URL and encodes the form on the calling thread, then
 * hands the Run coroutine to a single worker thread, which starts with the first post. Run
 * resolves the host, connects, does the TLS handshake if needed and lets Exchange send the request
 * and read the answer. Caller and worker share a State guarded by its mutex, and results reach it
 * through State::Finish.
 */
#include "engine/platform/http_form_post.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/scheme.hpp>

#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace engine {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Owned jointly by the post object and its coroutine, so a post whose object is destroyed can
// still run to its end. Until done is set, the other fields keep their empty defaults.
struct HttpFormPost::State {
    mutable std::mutex mutex;
    bool done = false;
    std::string error;
    int status = 0;
    std::string body;

    // The first finish wins: Reset's "Cancelled" must not be overwritten.
    void Finish(std::string err, int statusCode = 0, std::string text = {}) {
        std::lock_guard lock(mutex);
        if (done) return;
        done = true;
        error = std::move(err);
        status = statusCode;
        body = std::move(text);
    }
};

namespace {

using State = HttpFormPost::State;

// The one background thread all posts run on.
class HttpWorker {
public:
    static HttpWorker& Instance() {
        static HttpWorker worker;
        return worker;
    }

    ~HttpWorker() { Stop(); }

    template <typename Awaitable>
    void Spawn(const std::shared_ptr<State>& state, Awaitable&& work) {
        // Guards starting and stopping as well as the list, so a post cannot be queued on a
        // context that Stop is tearing down.
        std::lock_guard lock(mMutex);
        if (!mContext) {
            mContext = std::make_unique<asio::io_context>(1);
            // Without the guard, run() would return as soon as no post was pending, and later
            // posts would never be carried out.
            mGuard.emplace(mContext->get_executor());
            // The thread holds a bare pointer, so the context must outlive it; Stop joins before
            // destroying the context.
            mThread = std::thread([context = mContext.get()] { context->run(); });
        }
        // Drops the records of posts that have ended and whose objects are gone, so the list does
        // not grow with each post made.
        std::erase_if(mPending, [](const std::weak_ptr<State>& w) { return w.expired(); });
        mPending.push_back(state);
        asio::co_spawn(*mContext, std::forward<Awaitable>(work), asio::detached);
    }

    // Ends the worker and cancels what is unfinished; a later Spawn starts a fresh context and
    // thread. It joins the worker, so it must not be called from that thread.
    void Stop() {
        std::vector<std::weak_ptr<State>> pending;
        {
            std::lock_guard lock(mMutex);
            if (!mContext) return;
            // Releasing the guard alone would let running posts finish first; stop() makes run()
            // return without waiting for them.
            mGuard.reset();
            mContext->stop();
            mThread.join();
            // Destroying the context destroys the unfinished posts with it.
            mContext.reset();
            pending.swap(mPending);
        }
        for (const auto& weak : pending) {
            // The coroutines have released their references by now, so a state that can still be
            // locked belongs to a living post object. Posts that were already done keep their
            // result, because Finish ignores a second call.
            if (auto state = weak.lock()) state->Finish("Cancelled");
        }
    }

private:
    std::mutex mMutex;
    std::unique_ptr<asio::io_context> mContext;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> mGuard;
    std::thread mThread;
    // Weak, so the list does not keep the results of abandoned posts alive.
    std::vector<std::weak_ptr<State>> mPending;
};

struct Target {
    bool tls = false;
    std::string host;        // for name resolution and certificate checks, without brackets
    std::string port;
    std::string hostHeader;  // as written in the URL
    std::string path;        // path and query
};

std::string ErrorText(const boost::system::error_code& ec) {
    if (ec == beast::error::timeout) return "Request timed out";
    return ec.message();
}

// The peer's certificate must chain to a trusted root and name the host.
std::unique_ptr<asio::ssl::context> MakeTlsContext(const Target& target, const HttpFormPostOptions& options,
                                                   std::string& error) {
    auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
    boost::system::error_code ec;
    context->set_default_verify_paths(ec);
    if (!ec && !options.extraCaCertificatesPem.empty()) {
        // Adds to the system's roots rather than replacing them.
        context->add_certificate_authority(asio::buffer(options.extraCaCertificatesPem), ec);
    }
    if (ec) {
        error = "TLS set-up failed: " + ec.message();
        return nullptr;
    }
    context->set_verify_mode(asio::ssl::verify_peer);
    context->set_verify_callback(asio::ssl::host_name_verification(target.host));
    return context;
}

// Sends the request and reads the answer over a connected stream, plain or TLS. The references are
// good for the whole exchange because Run awaits it and its frame holds what they refer to.
template <typename Stream>
asio::awaitable<void> Exchange(Stream& stream, const std::shared_ptr<State>& state, const Target& target,
                               std::string body, const HttpFormPostOptions& options) {
    boost::system::error_code ec;
    // Makes each operation store its failure in ec instead of throwing, so ec must be checked
    // before the next operation overwrites it.
    auto onError = asio::redirect_error(asio::use_awaitable, ec);

    http::request<http::string_body> request{http::verb::post, target.path, 11};
    request.set(http::field::host, target.hostHeader);
    request.set(http::field::user_agent, "tankbattle");
    request.set(http::field::content_type, kFormContentType);
    request.keep_alive(false);
    request.body() = std::move(body);
    // Sets Content-Length from the body, so it has to follow the body's assignment.
    request.prepare_payload();
    co_await http::async_write(stream, request, onError);
    if (ec) co_return state->Finish(ErrorText(ec));

    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // A response over the limit makes the read fail, and the post then ends with an error and
    // status 0.
    parser.body_limit(options.maxResponseBytes);
    co_await http::async_read(stream, buffer, parser, onError);
    if (ec) co_return state->Finish(ErrorText(ec));

    auto response = parser.release();
    const int status = static_cast<int>(response.result_int());
    std::string error;
    // An HTTP failure still delivers its status and body: a 404 can give "HTTP 404 Not Found"
    // together with the page. Redirects are not followed; a 3xx answer ends the post with an empty
    // error.
    if (status >= 400) error = "HTTP " + std::to_string(status) + " " + std::string(response.reason());
    state->Finish(std::move(error), status, std::move(response.body()));
}

// Takes its arguments by value, because the coroutine runs on the worker after the constructor's
// locals are gone.
asio::awaitable<void> Run(std::shared_ptr<State> state, Target target, std::string body,
                          HttpFormPostOptions options) {
    // One fixed point in time, set before name resolution, so connecting, the handshake and the
    // exchange share what is left instead of each getting the full timeout.
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    auto executor = co_await asio::this_coro::executor;
    boost::system::error_code ec;
    auto onError = asio::redirect_error(asio::use_awaitable, ec);

    tcp::resolver resolver(executor);
    const auto endpoints = co_await resolver.async_resolve(target.host, target.port, onError);
    if (ec) co_return state->Finish(ErrorText(ec));

    if (!target.tls) {
        beast::tcp_stream stream(executor);
        stream.expires_at(deadline);
        co_await stream.async_connect(endpoints, onError);
        if (ec) co_return state->Finish(ErrorText(ec));
        co_await Exchange(stream, state, target, std::move(body), options);
        // The result is already stored, so an error here is ignored.
        stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        co_return;
    }

    std::string error;
    // Declared before the stream, so it is destroyed after it.
    std::unique_ptr<asio::ssl::context> context = MakeTlsContext(target, options, error);
    if (!context) co_return state->Finish(std::move(error));
    beast::ssl_stream<beast::tcp_stream> stream(executor, *context);
    // Servers that host several names pick the certificate by this one.
    if (!SSL_set_tlsext_host_name(stream.native_handle(), target.host.c_str())) {
        co_return state->Finish("TLS set-up failed: cannot set the server name");
    }
    // The timeout belongs to the TCP layer beneath TLS, and also covers the handshake and exchange
    // that run on top of it.
    beast::get_lowest_layer(stream).expires_at(deadline);
    co_await beast::get_lowest_layer(stream).async_connect(endpoints, onError);
    if (ec) co_return state->Finish(ErrorText(ec));
    co_await stream.async_handshake(asio::ssl::stream_base::client, onError);
    if (ec) co_return state->Finish("TLS handshake failed: " + ErrorText(ec));
    co_await Exchange(stream, state, target, std::move(body), options);
    // The answer is in; a peer that drops the connection without closing
    // TLS properly changes nothing.
    co_await stream.async_shutdown(onError);
}

// The target of an http:// or https:// URL, or an error text.
std::optional<Target> ParseTarget(std::string_view url, std::string& error) {
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed) {
        error = "Invalid URL: " + std::string(url);
        return std::nullopt;
    }
    const auto& u = *parsed;
    const bool tls = u.scheme_id() == boost::urls::scheme::https;
    if (u.scheme_id() != boost::urls::scheme::http && !tls) {
        error = "Unsupported URL scheme \"" + std::string(u.scheme()) + "\": only http:// and https:// can be posted to";
        return std::nullopt;
    }
    if (u.host_address().empty()) {
        error = "Invalid URL, no host: " + std::string(url);
        return std::nullopt;
    }
    Target t;
    t.tls = tls;
    t.host = u.host_address();
    t.port = u.has_port() && !u.port().empty() ? std::string(u.port()) : (tls ? "443" : "80");
    t.hostHeader = std::string(u.encoded_host_and_port());
    t.path = std::string(u.encoded_target());
    if (t.path.empty() || t.path.front() != '/') t.path.insert(0, "/");
    return t;
}

}  // namespace

HttpFormPost::HttpFormPost(std::string_view url, const HttpForm& form, HttpFormPostOptions options)
    : mState(std::make_shared<State>()) {
    std::string error;
    auto target = ParseTarget(url, error);
    if (!target) {
        // A bad URL ends the post at once, without starting the worker, so IsDone is true as soon
        // as the constructor returns.
        mState->Finish(std::move(error));
        return;
    }
    HttpWorker::Instance().Spawn(mState, Run(mState, std::move(*target), form.Encode(), options));
}

HttpFormPost::~HttpFormPost() = default;
// A moved-from post has no state left; it may be assigned to or destroyed, but not queried.
HttpFormPost::HttpFormPost(HttpFormPost&&) noexcept = default;
HttpFormPost& HttpFormPost::operator=(HttpFormPost&&) noexcept = default;

bool HttpFormPost::IsDone() const {
    std::lock_guard lock(mState->mutex);
    return mState->done;
}

std::string HttpFormPost::Error() const {
    std::lock_guard lock(mState->mutex);
    return mState->error;
}

int HttpFormPost::StatusCode() const {
    std::lock_guard lock(mState->mutex);
    return mState->status;
}

// Returns a copy made under the lock, as the worker may be writing the result.
std::string HttpFormPost::ResponseText() const {
    std::lock_guard lock(mState->mutex);
    return mState->body;
}

// Cancels the unfinished posts of every HttpFormPost, not of one object, and blocks until the
// worker has ended.
void HttpFormPost::Reset() { HttpWorker::Instance().Stop(); }

}  // namespace engine
