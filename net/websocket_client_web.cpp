#include "net/websocket_client.h"

// The page's WebSocket client is the browser's own WebSocket. Its events
// come on the page's one thread, between frames, so they are handed on as
// they come: there is no other thread to post across. The rules are the
// desktop client's: binary messages out, every message in as bytes (text
// ones too), a message over the limit closes the connection with one log
// line, at most one of closed and error and nothing after Close, a connect
// that has not opened within the io limit fails, and a send that would
// queue more than the limit is dropped. A message is stamped when the
// browser hands it over. The browser checks wss:// certificates against its
// own store.

#include <emscripten.h>

#include <map>

#include "engine/core/log.h"
#include "net/transport_clock.h"

namespace net {

namespace {

constexpr std::string_view kTag = "net";

// Opens a socket; its events come back through the tb_ws_* exports.
EM_JS(int, tb_ws_open, (const char* url, int maxMessageSize, int connectTimeoutMs), {
    const sockets = Module.tbSockets || (Module.tbSockets = {next: 1, live: {}});
    const id = sockets.next++;
    const entry = {ws: null, waiting: [], opened: false, ended: false};
    sockets.live[id] = entry;
    const end = (closed, text) => {
        if (entry.ended) return;
        entry.ended = true;
        clearTimeout(entry.timer);
        delete sockets.live[id];
        const size = lengthBytesUTF8(text) + 1;
        const p = _malloc(size);
        stringToUTF8(text, p, size);
        if (closed) _tb_ws_on_close(id, p);
        else _tb_ws_on_error(id, p);
        _free(p);
    };
    let ws;
    try {
        ws = new WebSocket(UTF8ToString(url));
    } catch (e) {
        setTimeout(() => end(false, "connect: " + (e && e.message ? e.message : e)), 0);
        return id;
    }
    entry.ws = ws;
    ws.binaryType = "arraybuffer";
    entry.timer = setTimeout(() => {
        if (entry.opened) return;
        end(false, "connect: no answer within " + connectTimeoutMs / 1000 + " s");
        ws.close();
    }, connectTimeoutMs);
    ws.onopen = () => {
        if (entry.ended) return;
        entry.opened = true;
        clearTimeout(entry.timer);
        for (const bytes of entry.waiting) ws.send(bytes);
        entry.waiting = [];
        _tb_ws_on_open(id);
    };
    ws.onmessage = (event) => {
        if (entry.ended) return;
        const bytes = typeof event.data === "string" ? new TextEncoder().encode(event.data)
                                                     : new Uint8Array(event.data);
        if (bytes.length > maxMessageSize) {
            _tb_ws_on_too_big(id);
            end(false, "message over " + maxMessageSize + " bytes");
            ws.close();
            return;
        }
        const p = _malloc(Math.max(bytes.length, 1));
        HEAPU8.set(bytes, p);
        _tb_ws_on_message(id, p, bytes.length);
        _free(p);
    };
    // The browser tells no reason for a failure (an error event, then a
    // close with code 1006); a close with no reason text still ends it.
    ws.onclose = (event) => {
        if (event.code === 1006 || !event.wasClean) {
            end(false, entry.opened ? "receive: the connection was lost (code " + event.code + ")"
                                    : "connect: no WebSocket server answered (code " + event.code + ")");
        } else {
            end(true, event.reason || "closed by the server (code " + event.code + ")");
        }
    };
    return id;
});

// 0 sent (or queued until open), 1 over the limit, 2 no such socket.
EM_JS(int, tb_ws_send, (int id, const uint8_t* data, int size, int maxQueued), {
    const entry = Module.tbSockets && Module.tbSockets.live[id];
    if (!entry || !entry.ws) return 2;
    const waiting = entry.waiting.reduce((n, b) => n + b.length, 0);
    if (entry.ws.bufferedAmount + waiting + size > maxQueued) return 1;
    const bytes = HEAPU8.slice(data, data + size);
    if (entry.opened) entry.ws.send(bytes);
    else entry.waiting.push(bytes);
    return 0;
});

// Closes without a word back.
EM_JS(void, tb_ws_close, (int id), {
    const entry = Module.tbSockets && Module.tbSockets.live[id];
    if (!entry) return;
    entry.ended = true;
    clearTimeout(entry.timer);
    delete Module.tbSockets.live[id];
    if (entry.ws) {
        try {
            entry.ws.close(1000);
        } catch (e) {
        }
    }
});

}  // namespace

// One browser socket and the client's handlers.
class WebSocketClient::Session {
public:
    int id = 0;
    std::weak_ptr<Handlers> handlers;
    size_t maxMessageSize = 0;
};

namespace {

std::map<int, std::shared_ptr<WebSocketClient::Session>>& Live() {
    static std::map<int, std::shared_ptr<WebSocketClient::Session>> live;
    return live;
}

// The handlers of a live socket; the socket is forgotten when `ended`.
std::shared_ptr<WebSocketClient::Handlers> HandlersOf(int id, bool ended) {
    auto& live = Live();
    const auto it = live.find(id);
    if (it == live.end()) return nullptr;
    std::shared_ptr<WebSocketClient::Handlers> h = it->second->handlers.lock();
    if (ended) live.erase(it);
    return h;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void tb_ws_on_open(int id) {
    if (auto h = HandlersOf(id, false); h && h->onOpen) h->onOpen();
}

EMSCRIPTEN_KEEPALIVE void tb_ws_on_message(int id, const uint8_t* data, int size) {
    if (auto h = HandlersOf(id, false); h && h->onMessage) {
        h->onMessage(std::vector<uint8_t>(data, data + size), TransportClock::Now());
    }
}

EMSCRIPTEN_KEEPALIVE void tb_ws_on_too_big(int id) {
    const auto it = Live().find(id);
    if (it == Live().end()) return;
    engine::Log::Error(kTag, "WebSocket message over {} bytes: closing the connection", it->second->maxMessageSize);
}

EMSCRIPTEN_KEEPALIVE void tb_ws_on_close(int id, const char* reason) {
    if (auto h = HandlersOf(id, true); h && h->onClose) h->onClose(reason);
}

EMSCRIPTEN_KEEPALIVE void tb_ws_on_error(int id, const char* message) {
    if (auto h = HandlersOf(id, true); h && h->onError) h->onError(message);
}

}  // extern "C"

WebSocketClient::WebSocketClient(std::string url, Handlers handlers, Options options)
    : mUrl(std::move(url)), mHandlers(std::make_shared<Handlers>(std::move(handlers))), mOptions(options) {}

WebSocketClient::~WebSocketClient() {
    Close();
    mHandlers.reset();
}

void WebSocketClient::Connect() {
    Close();
    auto session = std::make_shared<Session>();
    session->handlers = mHandlers;
    session->maxMessageSize = mOptions.maxMessageSize;
    session->id = tb_ws_open(mUrl.c_str(), static_cast<int>(mOptions.maxMessageSize),
                             static_cast<int>(mOptions.ioTimeout.count()));
    Live()[session->id] = session;
    mSession = session;
}

void WebSocketClient::Send(std::vector<uint8_t> bytes) {
    std::shared_ptr<Session> s = mSession.lock();
    if (!s) return;
    if (tb_ws_send(s->id, bytes.data(), static_cast<int>(bytes.size()), static_cast<int>(mOptions.maxQueuedBytes)) ==
        1) {
        engine::Log::Error(kTag, "Push Fail|{}", bytes.size());
        engine::Log::Error(kTag, "Data Overflow");
    }
}

void WebSocketClient::Close() {
    if (std::shared_ptr<Session> s = mSession.lock()) {
        tb_ws_close(s->id);
        Live().erase(s->id);
    }
    mSession.reset();
}

bool WebSocketClient::SetCaFile(const std::string& path, std::string& error) {
    error = "the page cannot read " + path + ": the browser checks certificates against its own store";
    return false;
}

void WebSocketClient::ClearCaFile() {}

}  // namespace net
