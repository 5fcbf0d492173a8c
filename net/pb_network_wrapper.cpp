#include "net/pb_network_wrapper.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/url/parse.hpp>

#include "engine/core/log.h"
#include "net/owner_allocator.h"
#include "net/tcp_transport.h"
#include "net/websocket_transport.h"

namespace net {

namespace {

constexpr std::string_view kTag = "net";

// Decoded messages are reused: when the last holder of one lets go, the
// message goes back to the pool instead of being freed, keeping the
// capacity of its lists and sub-records, and the next parse into it clears
// it. The shared pointers' control blocks are recycled too, so decoding a
// steady stream allocates nothing. Main thread only, like the messages.
class MessagePool {
public:
    PBNetworkWrapper::MessagePtr Acquire() {
        GSProto::SCMessage* msg = nullptr;
        if (!mFree.empty()) {
            msg = mFree.back();
            mFree.pop_back();
        } else {
            msg = new GSProto::SCMessage();
        }
        return {msg, Return{this}, OwnerAllocator<GSProto::SCMessage, MessagePool>{this}};
    }
    void Clear() {
        for (auto* m : mFree) delete m;
        mFree.clear();
        for (void* b : mBlocks) ::operator delete(b);
        mBlocks.clear();
    }

private:
    template <typename, typename>
    friend struct net::OwnerAllocator;
    static constexpr size_t kMaxFree = 256;

    struct Return {
        MessagePool* pool;
        void operator()(GSProto::SCMessage* msg) const {
            if (pool->mFree.size() < kMaxFree) pool->mFree.push_back(msg);
            else delete msg;
        }
    };
    // Every control block has the same size; other sizes are not kept.
    void* Allocate(size_t size) {
        if (size == mBlockSize && !mBlocks.empty()) {
            void* b = mBlocks.back();
            mBlocks.pop_back();
            return b;
        }
        return ::operator new(size);
    }
    void Deallocate(void* p, size_t size) {
        if (mBlockSize == 0) mBlockSize = size;
        if (size == mBlockSize && mBlocks.size() < kMaxFree) mBlocks.push_back(p);
        else ::operator delete(p);
    }

    std::vector<GSProto::SCMessage*> mFree;
    std::vector<void*> mBlocks;
    size_t mBlockSize = 0;
};

struct State {
    CircleQueue cacheQueue{PBNetworkWrapper::kCacheQueueSize};
    MessagePool pool;
    std::unique_ptr<uint8_t[]> cacheBytes{new uint8_t[PBNetworkWrapper::kCacheBytesSize]};
    bool protobufLog = false;
    // The transport in use, made on first use (TCP) unless one was chosen.
    // NOTE: read without the lock (the completion thread reconnects through
    // it); it is only replaced before connecting, or by a test's Reset.
    std::mutex transportMutex;
    std::unique_ptr<ITransport> transport;
    std::atomic<ITransport*> current{nullptr};
    PBNetworkWrapper::SendGate sendGate;
    // Undecodable frames since the last good one, on this byte stream.
    int badFrames = 0;
    // Counts the byte streams: a receive that sees it change mid-way (the
    // stream was given up, or a subscriber reconnected) stops there.
    uint32_t stream = 0;
};

State& S() {
    static State* state = new State;
    return *state;
}

void ClearCache() {
    auto& s = S();
    s.cacheQueue.Clear();
    s.badFrames = 0;
    ++s.stream;
}

// A byte stream that cannot be read on: the connection is given up as
// lost, and a fresh one starts clean.
void GiveUp(std::string_view reason) {
    ClearCache();
    PBNetworkWrapper::Transport().Abort(reason);
}

// protobuf accepts a string field holding invalid UTF-8 and logs a line for
// each one it meets, so a hostile server could fill our log with them. That
// line is written at most once per interval, with a count of those held back.
class Utf8Complaints {
public:
    // Returns whether to write this one; `held` is how many were dropped since
    // the last one written.
    bool Admit(size_t& held) {
        std::lock_guard lock(mMutex);
        const auto now = std::chrono::steady_clock::now();
        if (mWritten && now - *mWritten < PBNetworkWrapper::kUtf8LogInterval) {
            ++mHeld;
            return false;
        }
        mWritten = now;
        held = std::exchange(mHeld, 0);
        return true;
    }
    void Reset() {
        std::lock_guard lock(mMutex);
        mWritten.reset();
        mHeld = 0;
    }

private:
    std::mutex mMutex;
    std::optional<std::chrono::steady_clock::time_point> mWritten;
    size_t mHeld = 0;
};

Utf8Complaints& Utf8Log() {
    static Utf8Complaints* complaints = new Utf8Complaints;
    return *complaints;
}

// protobuf prints a failed parse to stderr; it belongs in our log.
void ProtobufLog(int level, const char* filename, int line, const std::string& text) {
    const engine::LogLevel l = level <= 0   ? engine::LogLevel::Debug
                               : level == 1 ? engine::LogLevel::Warning
                                            : engine::LogLevel::Error;
    if (text.find("invalid UTF-8") != std::string::npos) {
        size_t held = 0;
        if (!Utf8Log().Admit(held)) return;
        if (held > 0) {
            engine::Log::Write(l, "protobuf",
                               fmt::format("{}:{}: {} ({} more like it held back)", filename,
                                           line, text, held));
            return;
        }
    }
    engine::Log::Write(l, "protobuf", fmt::format("{}:{}: {}", filename, line, text));
}

}  // namespace

void PBNetworkWrapper::Init() {
    auto& s = S();
    if (!s.protobufLog) {
        s.protobufLog = true;
        proto::SetProtobufLogHandler(&ProtobufLog);
    }
    Transport();
}

ITransport& PBNetworkWrapper::Transport() {
    auto& s = S();
    if (ITransport* t = s.current.load(std::memory_order_acquire)) return *t;
    std::lock_guard lock(s.transportMutex);
    if (!s.transport) {
        s.transport = MakeTcpTransport();
        s.current.store(s.transport.get(), std::memory_order_release);
    }
    return *s.transport;
}

void PBNetworkWrapper::SetTransport(std::unique_ptr<ITransport> transport) {
    auto& s = S();
    std::unique_ptr<ITransport> old;
    {
        std::lock_guard lock(s.transportMutex);
        old = std::exchange(s.transport, std::move(transport));
        s.current.store(s.transport.get(), std::memory_order_release);
    }
    if (old) old->Close();
    // A new transport's first bytes start a new stream.
    ClearCache();
}

void PBNetworkWrapper::Connect(const std::string& strIP, int iPort) { Transport().Connect(strIP, iPort); }

void PBNetworkWrapper::Connect(const std::vector<IPAddress>& address, int iPort) {
    std::vector<std::string> text;
    text.reserve(address.size());
    for (const IPAddress& a : address) text.push_back(a.to_string());
    Transport().Connect(text, iPort);
}

bool PBNetworkWrapper::UseWebSocket(const std::string& strUri, std::string& error) {
    if (strUri.empty()) {
        SetTransport(MakeTcpTransport());
        return true;
    }
    auto parsed = boost::urls::parse_uri(strUri);
    if (!parsed) {
        error = "not a URI: '" + strUri + "'";
        return false;
    }
    if (parsed->scheme() != "ws" && parsed->scheme() != "wss") {
        error = "Unsupported protocol: " + std::string(parsed->scheme());
        return false;
    }
    if (parsed->host_address().empty()) {
        error = "no host in '" + strUri + "'";
        return false;
    }
    SetTransport(MakeWebSocketTransport(strUri));
    return true;
}

void PBNetworkWrapper::RunNetwork() { Transport().Pump(); }

void PBNetworkWrapper::Flush() { Transport().Flush(); }

double PBNetworkWrapper::ReceiveLateness() { return Transport().ReceiveLateness(); }

bool PBNetworkWrapper::IsConnected() { return Transport().IsConnected(); }

void PBNetworkWrapper::Close() { Transport().Close(); }

void PBNetworkWrapper::SetSendGate(SendGate gate) { S().sendGate = std::move(gate); }

bool PBNetworkWrapper::MaySend(int iCmd) {
    const SendGate& gate = S().sendGate;
    return !gate || gate(iCmd);
}

bool PBNetworkWrapper::SendData(GSProto::CSMessage& msg) {
    auto& s = S();
    // Held messages are many (one move a frame) and expected: no log line.
    if (s.sendGate && !s.sendGate(msg.icmd())) return false;
    try {
        proto::NormalizeDefaults(msg);
        if (!msg.IsInitialized()) {
            engine::Log::Error(kTag, "Send Fail|missing required fields: {}",
                               msg.InitializationErrorString());
            return false;
        }
        const size_t size = msg.ByteSizeLong();
        if (size > static_cast<size_t>(kMaxSendPayload)) {
            engine::Log::Error(kTag, "Send Fail|payload of {} bytes is over {}", size,
                               kMaxSendPayload);
            return false;
        }
        const int frame = static_cast<int>(size) + 2;
        s.cacheBytes[0] = static_cast<uint8_t>(frame >> 8);
        s.cacheBytes[1] = static_cast<uint8_t>(frame & 0xFF);
        msg.SerializeWithCachedSizesToArray(s.cacheBytes.get() + 2);
        return Transport().Send(s.cacheBytes.get(), frame);
    } catch (const std::exception& e) {
        engine::Log::Error(kTag, "Send Fail|{}", e.what());
        return false;
    }
}

void PBNetworkWrapper::OnNetworkRcv(const uint8_t* buffer, int iBeginAddress, int iLen) {
    CircleQueue& q = S().cacheQueue;
    const uint32_t stream = S().stream;
    // A WebSocket message may be as large as the whole queue while part of a
    // frame is still held: it goes in as it fits, parsed in between, so no
    // byte of the stream is lost.
    while (iLen > 0) {
        // What is left between chunks is mostly part of one frame: moved to
        // the front, it keeps the chunks landing in the same cached bytes.
        q.Compact(kCompactBytes);
        const int n = std::min(iLen, q.GetFreeSize() - 1);
        if (n <= 0 || !q.PushData(buffer, iBeginAddress, n)) {
            // Cannot happen while a frame is smaller than the queue; if it
            // did, the stream would be out of step.
            engine::Log::Error(kTag, "Push Fail|{}", iLen);
            GiveUp("receive queue full");
            return;
        }
        iBeginAddress += n;
        iLen -= n;
        while (ProcessParsePkg()) {
        }
        // The rest belongs to a stream that has ended.
        if (S().stream != stream) return;
    }
}

bool PBNetworkWrapper::ProcessParsePkg() {
    auto& s = S();
    CircleQueue& q = s.cacheQueue;
    const int held = q.GetDataSize();
    if (held < 3) return false;
    const auto head = q.PeekSpans(2);
    const uint8_t hi = head.first[0];
    const uint8_t lo = head.first.size() > 1 ? head.first[1] : head.second[0];
    const int length = static_cast<int16_t>(static_cast<uint16_t>((hi << 8) | lo));
    const int n = length - 2;
    if (n < 0 || n > kMaxRecvPayload) {
        // A byte stream has no marker to find the next frame by: whatever
        // follows a length that cannot be right is unreadable, so the
        // connection is given up as lost and a fresh one starts clean.
        engine::Log::Error(kTag, "Invalid Parse Pkg|{}|{}", n, length);
        GiveUp("frame stream out of step");
        return false;
    }
    if (held < length) return false;
    q.Consume(2);

    // Parsed where it lies in the queue; only a frame that wraps past the
    // end of the storage is copied out first.
    const auto body = q.PeekSpans(n);
    std::span<const uint8_t> payload = body.first;
    if (!body.second.empty()) {
        uint8_t* bytes = s.cacheBytes.get();
        std::memcpy(bytes, body.first.data(), body.first.size());
        std::memcpy(bytes + body.first.size(), body.second.data(), body.second.size());
        payload = {bytes, static_cast<size_t>(n)};
    }
    MessagePtr msg = s.pool.Acquire();
    std::string error;
    const bool decoded = proto::Decode(payload, *msg, &error);
    q.Consume(n);
    if (!decoded) {
        engine::Log::Error(kTag, "Deserialize fail---{}", error);
        // A server that says nothing readable for that long is broken or
        // hostile, as a client is to the development server: each bad frame
        // costs a log line, and the link carries nothing of use.
        if (++s.badFrames >= kMaxBadFrames) {
            GiveUp("too many bad frames");
            return false;
        }
        return true;
    }
    s.badFrames = 0;
    try {
        mRecvEvent.Raise(msg);  // one look at the subscriber list, not two
    } catch (const std::exception& e) {
        engine::Log::Error(kTag, "Deserialize fail---{}", e.what());
    } catch (...) {
        engine::Log::Error(kTag, "Deserialize fail---unknown error");
    }
    return true;
}

void PBNetworkWrapper::OnConnectResult(bool bSuccess) {
    if (!mConnectEvent.Empty()) mConnectEvent.Raise(bSuccess);
}

void PBNetworkWrapper::OnClosed() {
    if (!mCloseEvent.Empty()) mCloseEvent.Raise();
}

void PBNetworkWrapper::OnWebSocketRcvMsg(std::span<const uint8_t> buffer) {
    OnNetworkRcv(buffer.data(), 0, static_cast<int>(buffer.size()));
}

void PBNetworkWrapper::OnWebSocketError(const std::string& /*strErrMsg*/) {
    if (!mCloseEvent.Empty()) mCloseEvent.Raise();
}

void PBNetworkWrapper::OnWebSocketConnectResult(const std::string& strResult) {
    const bool ok = strResult.empty();
    // A new WebSocket connection starts a new byte stream too.
    if (ok) ClearCache();
    if (!mConnectEvent.Empty()) mConnectEvent.Raise(ok);
}

void PBNetworkWrapper::OnStreamReset() { ClearCache(); }

CircleQueue& PBNetworkWrapper::CacheQueue() {
    return S().cacheQueue;
}

void PBNetworkWrapper::Reset() {
    auto& s = S();
    {
        std::lock_guard lock(s.transportMutex);
        s.current.store(nullptr, std::memory_order_release);
        s.transport.reset();
    }
    mRecvEvent.Clear();
    mConnectEvent.Clear();
    mCloseEvent.Clear();
    s.cacheQueue.Clear();
    s.sendGate = nullptr;
    s.pool.Clear();
    Utf8Log().Reset();
}

}  // namespace net
