/*
 * Accepts HTTP connections for the feedback form and runs each as a Session: read one request,
 * check it, answer, close. A session stays alive through the shared pointer in its pending
 * handler, and its End calls SessionEnded, which frees a slot and tries to accept again. The
 * endpoint counts open sessions in mOpen and keeps at most one accept pending; accept errors go to
 * mBackoff together with Accept as the function to retry. After Stop no new accept starts.
 */
#include "server/feedback_endpoint.h"

#include "engine/core/log.h"
#include "server/listen.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <charconv>
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

constexpr std::string_view kTag = "feedback";
constexpr auto kRequestTimeout = std::chrono::seconds(10);
// The form's comment field holds 200 characters; this is room to spare.
constexpr std::uint64_t kMaxBodyBytes = 16 * 1024;
constexpr size_t kMaxOpen = 16;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A value of a URL-encoded form: '+' is a space, %XX a byte.
std::string FormDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            // "%C3" becomes 12 * 16 + 3 = 195. Skipping two more characters, plus the loop's own
            // step, passes the whole escape.
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            // A '%' without two hex digits after it stays as it is: "50%" decodes to "50%".
            out += text[i];
        }
    }
    return out;
}

// The decoded value of the first field called `name`, or nothing.
std::optional<std::string> FormField(std::string_view body, std::string_view name) {
    while (!body.empty()) {
        const size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        const size_t eq = pair.find('=');
        // The body is split at '&' and '=' before decoding, so an escaped %26 inside a value does
        // not end it.
        if (FormDecode(pair.substr(0, eq)) == name) {
            return eq == std::string_view::npos ? std::string() : FormDecode(pair.substr(eq + 1));
        }
        // Needed for the loop to end: npos + 1 wraps to 0, and the body would never get shorter.
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

}  // namespace

// Handles one connection. Every path through OnRead and Answer must reach End exactly once, since
// End gives back the slot counted in mOpen. The endpoint has to outlive its sessions, which hold a
// plain reference to it.
class FeedbackEndpoint::Session : public std::enable_shared_from_this<Session> {
public:
    Session(FeedbackEndpoint& endpoint, tcp::socket socket) : mEndpoint(endpoint), mStream(std::move(socket)) {}

    void Start() {
        mParser.body_limit(kMaxBodyBytes);
        // Set once and not renewed, so the ten seconds cover reading the request and writing the
        // answer together.
        mStream.expires_after(kRequestTimeout);
        http::async_read(mStream, mBuffer, mParser, [self = shared_from_this()](const error_code& ec, size_t) {
            self->OnRead(ec);
        });
    }

private:
    void OnRead(const error_code& ec) {
        if (ec == http::error::body_limit) return Answer(http::status::payload_too_large, "too large");
        if (ec) return End();
        const auto& request = mParser.get();
        const std::string_view target(request.target().data(), request.target().size());
        if (target.substr(0, target.find('?')) != kPath) return Answer(http::status::not_found, "not found");
        if (request.method() != http::verb::post) return Answer(http::status::method_not_allowed, "POST only");
        const std::string_view body = request.body();
        const std::optional<std::string> rate = FormField(body, "rate");
        int stars = 0;
        // The number must fill the whole field: "5x" stops at the x and is refused. An empty or
        // overflowing number leaves stars at 0, which the range check catches.
        if (!rate || std::from_chars(rate->data(), rate->data() + rate->size(), stars).ptr != rate->data() + rate->size() ||
            stars < 1 || stars > 99) {
            engine::Log::Warning(kTag, "feedback refused: no rating from 1 to 99");
            return Answer(http::status::bad_request, "a rate from 1 to 99 is needed");
        }
        const std::string lang = FormField(body, "lang").value_or("");
        const size_t comment = FormField(body, "comment").value_or("").size();
        engine::Log::Info(kTag, "feedback: rate={} lang={} comment={} bytes", stars, engine::PeerText(lang, 40), comment);
        Answer(http::status::ok, "thanks");
    }

    void Answer(http::status status, std::string text) {
        mResponse.result(status);
        mResponse.version(11);
        mResponse.set(http::field::content_type, "text/plain; charset=utf-8");
        if (status == http::status::method_not_allowed) mResponse.set(http::field::allow, "POST");
        mResponse.keep_alive(false);
        mResponse.body() = std::move(text);
        // Sets Content-Length from the body, so it has to follow the assignment above.
        mResponse.prepare_payload();
        http::async_write(mStream, mResponse, [self = shared_from_this()](const error_code&, size_t) { self->End(); });
    }

    void End() {
        error_code ignored;
        mStream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        mStream.close();
        mEndpoint.SessionEnded();
    }

    FeedbackEndpoint& mEndpoint;
    beast::tcp_stream mStream;
    beast::flat_buffer mBuffer;
    http::request_parser<http::string_body> mParser;
    http::response<http::string_body> mResponse;
};

FeedbackEndpoint::FeedbackEndpoint(asio::io_context& io) : mAcceptor(io), mBackoff(io, "feedback accept failed") {}

bool FeedbackEndpoint::Start(const std::string& host, uint16_t port, std::string& error) {
    if (!Listen(mAcceptor, host, port, "for feedback ", error)) return false;
    mPort = mAcceptor.local_endpoint().port();
    Accept();
    return true;
}

void FeedbackEndpoint::Stop() {
    // Set before closing: the aborted accept's handler then returns early, and sessions that end
    // later cannot start another accept.
    mStopping = true;
    mBackoff.Cancel();
    error_code ec;
    mAcceptor.close(ec);
}

void FeedbackEndpoint::Accept() {
    // At the limit, posts wait in the backlog until one ends.
    if (mStopping || mAccepting || mOpen >= kMaxOpen) return;
    // Accept is called from Start, the handler, the backoff and SessionEnded; this flag keeps a
    // second accept from starting beside a pending one.
    mAccepting = true;
    mAcceptor.async_accept([this](const error_code& ec, tcp::socket socket) {
        mAccepting = false;
        if (mStopping) return;
        if (ec) {
            if (ec != asio::error::operation_aborted) mBackoff.Failed(ec, [this] { Accept(); });
            return;
        }
        mBackoff.Succeeded();
        ++mOpen;
        std::make_shared<Session>(*this, std::move(socket))->Start();
        Accept();
    });
}

void FeedbackEndpoint::SessionEnded() {
    if (mOpen > 0) --mOpen;
    Accept();
}

}  // namespace server
