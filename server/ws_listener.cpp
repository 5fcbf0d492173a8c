/*
 * Runs the server's end of WebSocket connections, plain or over TLS. WsListener accepts one socket
 * at a time and hands it to a peer, which does the handshakes and then loops reading: message
 * bytes pass through a FrameReader and come out as payloads for the host. Outgoing frames wait in
 * the peer's queue, with one write under way at a time. Pending handlers hold a shared pointer to
 * their peer, so it can outlive its entry in mPeers. The end of a session and the closing of a
 * socket are reported separately, since a socket may close before a session was issued for it.
 */
#include "server/ws_listener.h"

#include "engine/core/log.h"
#include "server/game_rules.h"
#include "server/listen.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <deque>
#include <type_traits>
#include <vector>

namespace server {

using engine::Log;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

constexpr std::string_view kTag = "net";
// Applied to the TLS handshake and to the upgrade in turn, so a wss client may take 10 s for each,
// 20 s in all.
constexpr auto kHandshakeTimeout = std::chrono::seconds(10);
// How long a dropped client's socket stays half open after its close frame.
constexpr auto kCloseLinger = std::chrono::milliseconds(500);
// A longer queue is spread over several messages: 100 waiting frames go out as one of 64 and one
// of 36.
constexpr size_t kMaxFramesPerMessage = 64;
// Client messages carry a few frames at most; this bounds a hostile one.
constexpr size_t kMaxMessageBytes = 256 * 1024;

}  // namespace

class WsListener::Peer : public std::enable_shared_from_this<Peer> {
public:
    explicit Peer(WsListener& listener) : mListener(listener), mReader(kMaxPayloadBytes) {}
    virtual ~Peer() = default;
    virtual void Start() = 0;
    virtual void Send(const Frame& frame) = 0;
    virtual void Close(std::string_view reason) = 0;

    // Stays 0 until the upgrade is done; Close reads that as "no session to report".
    SessionId mId = 0;
    std::chrono::steady_clock::time_point mOpenedAt{};
    // Dropped: the close is posted; nothing more it sent is handed on.
    bool mDropped = false;

protected:
    // The listener's side, reached through here: friendship is not inherited.
    bool Stopping() const { return mListener.mStopping; }
    // shared_from_this needs a shared_ptr to own the peer already, which Admit sees to.
    void Upgraded() { mListener.Upgraded(shared_from_this()); }
    void Deliver(std::span<const uint8_t> payload, std::chrono::steady_clock::time_point received) {
        mListener.mHost.OnWsFrame(mId, payload, received);
    }
    void Closed() { mListener.Closed(mId); }
    void SocketClosed() { mListener.SocketClosed(); }

    // A plain reference: the listener has to exist for as long as handlers of its peers may still
    // run.
    WsListener& mListener;
    FrameReader mReader;
};

namespace {

// The stream's layers differ with TLS, so it is a compile-time choice; queueing, framing and
// closing are the same code for both.
template <bool Tls>
class PeerImpl final : public WsListener::Peer {
public:
    using Stream = std::conditional_t<Tls, websocket::stream<beast::ssl_stream<beast::tcp_stream>>,
                                      websocket::stream<beast::tcp_stream>>;

    // mLinger takes its executor from mWs, so mWs must stay declared before it.
    PeerImpl(WsListener& listener, tcp::socket socket, ssl::context* tls)
        : Peer(listener), mWs(MakeStream(std::move(socket), tls)), mLinger(mWs.get_executor()) {}

    void Start() override {
        error_code ec;
        Lowest().socket().set_option(tcp::no_delay(true), ec);
        Lowest().expires_after(kHandshakeTimeout);
        if constexpr (Tls) {
            // The captured self keeps the peer alive: nothing else owns it until Upgraded puts it
            // in mPeers.
            mWs.next_layer().async_handshake(ssl::stream_base::server, [self = Self()](const error_code& e) {
                if (e) return self->HandshakeFailed("TLS handshake", e);
                self->AcceptUpgrade();
            });
        } else {
            AcceptUpgrade();
        }
    }

    void Send(const Frame& frame) override {
        if (mClosed || !frame) return;
        mQueuedBytes += frame->size();
        // The count covers frames being written as well as those waiting, and the new frame is
        // added before the test, so the frame that would pass the limit is never queued.
        if (mQueuedBytes > kMaxQueuedBytes) {
            Close("send queue overflow (the client does not read)");
            return;
        }
        mQueue.push_back(frame);
        if (!mWriting) Write();
    }

    // An empty reason means an ordinary end and gets the full closing handshake; a given reason
    // means the client is dropped and gets only a close frame. Later calls do nothing, so the
    // first reason is the one logged.
    void Close(std::string_view reason) override {
        if (mClosed) return;
        // Set before anything else, so that Send, OnRead and the write handler leave the peer
        // alone from here on.
        mClosed = true;
        if (reason.empty()) Log::Info(kTag, "client {} disconnected", mId);
        else Log::Warning(kTag, "client {} dropped: {}", mId, reason);
        mQueue.clear();
        if (mOpen && reason.empty()) {
            websocket::close_reason why(websocket::close_code::normal);
            // The error is ignored because the socket is closed either way, also when the client
            // had closed the WebSocket first.
            mWs.async_close(why, [self = Self()](const error_code&) { self->CloseSocket(); });
        } else if (mOpen) {
            CloseAtOnce(reason);
        } else {
            CloseSocket();
        }
        if (mId != 0) {
            // Posted, not called: Closed erases from mPeers, which a caller such as Stop may be
            // walking, and the host may be in the middle of a call that led here.
            asio::post(mWs.get_executor(), [self = Self()] { self->Closed(); });
        }
    }

private:
    static Stream MakeStream(tcp::socket socket, ssl::context* tls) {
        if constexpr (Tls) return Stream(std::move(socket), *tls);
        else return Stream(std::move(socket));
    }

    std::shared_ptr<PeerImpl> Self() { return std::static_pointer_cast<PeerImpl>(shared_from_this()); }
    beast::tcp_stream& Lowest() { return beast::get_lowest_layer(mWs); }

    // Several paths can end here for one peer, but SocketClosed must lower the listener's count
    // once per socket, hence the flag.
    void CloseSocket() {
        if (mSocketClosed) return;
        mSocketClosed = true;
        error_code ec;
        Lowest().socket().shutdown(tcp::socket::shutdown_both, ec);
        Lowest().close();
        SocketClosed();
    }

    // A dropped client is not read again: the closing handshake would read
    // (and throw away) whatever it goes on sending until its time-out. The
    // close frame tells it why; then our side of the stream ends, and the
    // socket closes a moment later unread, so that a client that answers
    // the close sees an orderly end rather than a reset.
    void CloseAtOnce(std::string_view reason) {
        if (mWriting) return CloseSocket();  // a frame is half written: no room for the close frame
        reason = reason.substr(0, 120);      // a close frame holds at most 123 bytes of text
        const uint16_t code = static_cast<uint16_t>(websocket::close_code::policy_error);
        auto frame = std::make_shared<std::string>();
        frame->push_back(static_cast<char>(0x88));  // FIN, close
        // The length counts the two code bytes and the text. With at most 120 bytes of text it is
        // 122 at most, below the 126 where a longer length field would begin. "malformed frame
        // length" has 22 characters and gives 24.
        frame->push_back(static_cast<char>(2 + reason.size()));
        frame->push_back(static_cast<char>(code >> 8));
        frame->push_back(static_cast<char>(code & 0xFF));
        frame->append(reason);
        // Written below the WebSocket layer, as the frame header was built by hand, but still
        // through TLS where there is any. The handler captures the frame to keep its bytes in
        // place during the write.
        asio::async_write(mWs.next_layer(), asio::buffer(*frame), [self = Self(), frame](const error_code& ec, size_t) {
            if (ec) return self->CloseSocket();
            error_code ignored;
            self->Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
            self->mLinger.expires_after(kCloseLinger);
            self->mLinger.async_wait([self](const error_code&) { self->CloseSocket(); });
        });
    }

    // No session exists yet, so OnWsClosed is not called; CloseSocket still tells the host that a
    // socket has gone.
    void HandshakeFailed(std::string_view step, const error_code& ec) {
        Log::Info(kTag, "WebSocket client refused: {}: {}", step, ec.message());
        mClosed = true;
        CloseSocket();
    }

    void AcceptUpgrade() {
        // The WebSocket stream has timeouts of its own from here on; the deadline set in Start
        // would otherwise still be running and cut the connection.
        Lowest().expires_never();
        websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
        timeouts.handshake_timeout = kHandshakeTimeout;
        mWs.set_option(timeouts);
        mWs.read_message_max(kMaxMessageBytes);
        mWs.binary(true);
        mWs.async_accept([self = Self()](const error_code& ec) {
            if (ec) return self->HandshakeFailed("upgrade", ec);
            // Stop closes only the peers in mPeers. One that was still upgrading then is closed
            // here, before it gets a session.
            if (self->Stopping()) return self->CloseSocket();
            self->mOpen = true;
            // Must come before Read: it sets mId, which Deliver passes on with each payload.
            self->Upgraded();
            self->Read();
        });
    }

    void Read() {
        mWs.async_read(mBuffer, [self = Self()](const error_code& ec, size_t) { self->OnRead(ec); });
    }

    void OnRead(const error_code& ec) {
        // The read that was pending when Close ran ends here, without a second log line.
        if (mClosed) return;
        if (ec) {
            // A client that goes away without a closing handshake (or, over
            // TLS, without close_notify) is an ordinary disconnect too.
            const bool orderly = ec == websocket::error::closed || ec == beast::http::error::end_of_stream ||
                                 ec == asio::error::eof || ec == ssl::error::stream_truncated;
            Close(orderly ? "" : ec.message());
            return;
        }
        // Taken once, so all frames completed by one message carry the same arrival time.
        const auto received = std::chrono::steady_clock::now();
        const auto data = mBuffer.cdata();
        mReader.Append(std::span<const uint8_t>(static_cast<const uint8_t*>(data.data()), data.size()));
        mBuffer.consume(mBuffer.size());
        std::span<const uint8_t> payload;
        // Tested again after each frame, because the host may drop or close this client from
        // inside Deliver; frames behind that one are then not handed on.
        while (!mClosed && !mDropped) {
            const FrameReader::Result r = mReader.Next(payload);
            if (r == FrameReader::Result::NeedMore) break;
            if (r == FrameReader::Result::Malformed) {
                Close("malformed frame length");
                return;
            }
            Deliver(payload, received);
        }
        if (!mClosed && !mDropped) Read();
    }

    // Everything queued goes out as one message: message boundaries need not
    // match frame boundaries.
    void Write() {
        mInFlight.clear();
        mBuffers.clear();
        while (!mQueue.empty() && mInFlight.size() < kMaxFramesPerMessage) {
            mInFlight.push_back(std::move(mQueue.front()));
            mQueue.pop_front();
        }
        // Nothing left to send: mWriting stays false, so the next Send starts a write itself.
        if (mInFlight.empty()) return;
        // The buffers only point at the frames' bytes; mInFlight holds the frames until the
        // handler has run.
        for (const Frame& f : mInFlight) mBuffers.emplace_back(asio::buffer(*f));
        mWriting = true;
        mWs.async_write(mBuffers, [self = Self()](const error_code& ec, size_t) {
            self->mWriting = false;
            for (const Frame& f : self->mInFlight) self->mQueuedBytes -= f->size();
            self->mInFlight.clear();
            if (self->mClosed) return;
            if (ec) return self->Close(ec.message());
            // Takes up what was queued during the write, since Send only queues while mWriting is
            // set.
            self->Write();
        });
    }

    Stream mWs;
    asio::steady_timer mLinger;
    beast::flat_buffer mBuffer;
    std::deque<Frame> mQueue;
    std::vector<Frame> mInFlight;
    std::vector<asio::const_buffer> mBuffers;
    size_t mQueuedBytes = 0;
    bool mOpen = false;
    bool mWriting = false;
    bool mClosed = false;
    bool mSocketClosed = false;
};

}  // namespace

WsListener::WsListener(asio::io_context& io, Host& host)
    : mIo(io), mHost(host), mAcceptor(io), mBackoff(io, "WebSocket accept failed") {}

// Defined here, where ssl::context is a complete type; the header only declares it, and mTls has
// to be able to delete it.
WsListener::~WsListener() = default;

bool WsListener::Start(const std::string& host, uint16_t port, const std::string& certFile,
                       const std::string& keyFile, std::string& error) {
    error_code ec;
    // One of the two files is enough to ask for TLS, and a failure below returns false instead of
    // going on with plain ws.
    if (!certFile.empty() || !keyFile.empty()) {
        auto tls = std::make_unique<ssl::context>(ssl::context::tls_server);
        tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3);
        if (tls->use_certificate_chain_file(certFile, ec)) {
            error = "cannot use the TLS certificate " + certFile + ": " + ec.message();
            return false;
        }
        if (tls->use_private_key_file(keyFile, ssl::context::pem, ec)) {
            error = "cannot use the TLS key " + keyFile + ": " + ec.message();
            return false;
        }
        mTls = std::move(tls);
    }
    if (!Listen(mAcceptor, host, port, "for WebSocket ", error)) return false;
    // Read back from the socket, because port 0 lets the system choose one.
    mPort = mAcceptor.local_endpoint().port();
    Accept();
    return true;
}

// Keeps at most one accept pending. At the connection limit it sets mPaused and starts none, and
// Resume takes it up again.
void WsListener::Accept() {
    if (mStopping || mAccepting) return;
    mPaused = mHost.AtConnectionLimit();
    if (mPaused) return;
    if (mParked) {
        Admit(std::move(*mParked));
        mParked.reset();
        // Starts over so that the limit is asked about again, now that the parked socket has been
        // admitted.
        return Accept();
    }
    mAccepting = true;
    mAcceptor.async_accept([this](const error_code& ec, tcp::socket socket) {
        mAccepting = false;
        if (mStopping) return;
        if (ec) {
            if (ec != asio::error::operation_aborted) mBackoff.Failed(ec, [this] { Accept(); });
            return;
        }
        mBackoff.Succeeded();
        // The TCP door took the last place meanwhile: this one waits, unread,
        // as it would have in the backlog.
        if (mHost.AtConnectionLimit()) {
            // Not in mOpenSockets while it is parked; Admit counts it later.
            mParked.emplace(std::move(socket));
            mPaused = true;
            return;
        }
        Admit(std::move(socket));
        Accept();
    });
}

void WsListener::Admit(tcp::socket socket) {
    std::shared_ptr<Peer> peer;
    if (mTls) peer = std::make_shared<PeerImpl<true>>(*this, std::move(socket), mTls.get());
    else peer = std::make_shared<PeerImpl<false>>(*this, std::move(socket), nullptr);
    // Counted before Start, so that the SocketClosed call of a failed handshake has something to
    // take back.
    ++mOpenSockets;
    peer->Start();
}

void WsListener::Resume() {
    // Without this test, a call during the wait after a failed accept would skip that wait.
    if (mPaused) Accept();
}

void WsListener::SocketClosed() {
    // Lowered before the host is told, so a host that reads OpenSockets in the callback sees the
    // place free.
    if (mOpenSockets > 0) --mOpenSockets;
    mHost.OnWsSocketClosed();
}

// Send and Drop do not find the session until the emplace, so the host cannot yet use them from
// inside OnWsConnect.
void WsListener::Upgraded(const std::shared_ptr<Peer>& peer) {
    peer->mId = mHost.OnWsConnect();
    peer->mOpenedAt = std::chrono::steady_clock::now();
    mPeers.emplace(peer->mId, peer);
    Log::Debug(kTag, "client {} connected over {}", peer->mId, mTls ? "wss" : "ws");
}

void WsListener::Closed(SessionId session) {
    // The erase succeeds once per session, and so OnWsClosed is called once.
    if (mPeers.erase(session) > 0) mHost.OnWsClosed(session);
}

// True means the session is known, not that the frame went out: a peer already closed stays in
// mPeers until the posted Closed runs, and ignores the frame.
bool WsListener::Send(SessionId session, const Frame& frame) {
    auto it = mPeers.find(session);
    if (it == mPeers.end()) return false;
    it->second->Send(frame);
    return true;
}

bool WsListener::Drop(SessionId session, std::string_view reason) {
    auto it = mPeers.find(session);
    if (it == mPeers.end()) return false;
    std::string why(reason);
    it->second->mDropped = true;
    // Posted, so the host may drop a client while handling its frame. The reason is copied first,
    // as the caller's text may be gone by the time this runs.
    asio::post(mIo, [peer = it->second, why] { peer->Close(why); });
    return true;
}

std::vector<std::pair<SessionId, std::chrono::steady_clock::time_point>> WsListener::Sessions() const {
    std::vector<std::pair<SessionId, std::chrono::steady_clock::time_point>> out;
    out.reserve(mPeers.size());
    for (const auto& [id, peer] : mPeers) out.emplace_back(id, peer->mOpenedAt);
    return out;
}

void WsListener::Stop() {
    // Set first: closing sockets calls back into the host, and a Resume from there must not start
    // accepting again.
    mStopping = true;
    mBackoff.Cancel();
    mParked.reset();
    error_code ec;
    mAcceptor.close(ec);
    for (auto& [id, peer] : mPeers) peer->Close("");
}

}  // namespace server
