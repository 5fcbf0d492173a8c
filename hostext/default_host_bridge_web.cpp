#include "hostext/host_bridge.h"

// In the page, the host is the page around the game: a host page that
// defines the object window.LumoGameExtPlugin is the bridge. Each bridge
// function is called on it by its name (gameExt_Bridge_getUserInfo, ...)
// with the bridge's arguments in the bridge's order, a request's id first
// and its callback last (onBarrageChange: the callback second), and the
// host answers by calling that callback with the id and the answer: text
// as today's JSON (an object it passes is sent as JSON), a result code, or
// a code and text. A function the object lacks is the stub's: its fixed
// values, no answer, the log calls to the log. Without the object the stub
// is the bridge, as on a desktop.
//
// Answers are taken after the host's call returns (a microtask), so a host
// that answers at once is still answered later, never inside the request,
// as a host app's would be.

#include <emscripten.h>

#include <cstdlib>
#include <vector>

#include "engine/core/log.h"

namespace hostext {

namespace {

EM_JS(int, tb_host_present, (), {
    const bridge = window["LumoGameExtPlugin"];
    return bridge !== null && typeof bridge === "object" ? 1 : 0;
});

// A getter's value as text, or null when the host has no such function.
EM_JS(char*, tb_host_get, (const char* fn), {
    const bridge = window["LumoGameExtPlugin"];
    const f = bridge && bridge["gameExt_Bridge_" + UTF8ToString(fn)];
    if (typeof f !== "function") return 0;
    let value;
    try {
        value = f.call(bridge);
    } catch (e) {
        console.error("host bridge " + UTF8ToString(fn) + ": " + e);
        return 0;
    }
    const text = value === undefined || value === null ? "" : String(value);
    const size = lengthBytesUTF8(text) + 1;
    const p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});

// shape: 0 text, 1 code, 2 code and text, 3 a subscription whose callback
// comes last, 4 one whose callback comes second. False when the host has
// no such function.
EM_JS(int, tb_host_request, (const char* fn, int shape, int requestId, const char* argsJson, int callback), {
    const name = UTF8ToString(fn);
    const bridge = window["LumoGameExtPlugin"];
    const f = bridge && bridge["gameExt_Bridge_" + name];
    if (typeof f !== "function") return 0;
    const args = JSON.parse(UTF8ToString(argsJson));
    const asText = (v) => typeof v === "string" ? v : v === undefined || v === null ? "" : JSON.stringify(v);
    const withText = (text, use) => {
        const size = lengthBytesUTF8(text) + 1;
        const p = _malloc(size);
        stringToUTF8(text, p, size);
        use(p);
        _free(p);
    };
    let answer;
    if (shape === 1) {
        answer = (id, code) => queueMicrotask(() => _tb_host_answer_code(callback, id | 0, code | 0));
    } else if (shape === 2) {
        answer = (id, code, value) => queueMicrotask(
            () => withText(asText(value), (p) => _tb_host_answer_code_text(callback, id | 0, code | 0, p)));
    } else {
        answer = (id, value) => queueMicrotask(
            () => withText(asText(value), (p) => _tb_host_answer_text(callback, id | 0, p)));
    }
    try {
        if (shape === 4) f.call(bridge, requestId, answer, ...args);
        else f.call(bridge, requestId, ...args, answer);
    } catch (e) {
        console.error("host bridge " + name + ": " + e);
    }
    return 1;
});

EM_JS(int, tb_host_call, (const char* fn, const char* argsJson), {
    const name = UTF8ToString(fn);
    const bridge = window["LumoGameExtPlugin"];
    const f = bridge && bridge["gameExt_Bridge_" + name];
    if (typeof f !== "function") return 0;
    try {
        f.apply(bridge, JSON.parse(UTF8ToString(argsJson)));
    } catch (e) {
        console.error("host bridge " + name + ": " + e);
    }
    return 1;
});

// The host names a callback by its place here, never by its address.
template <typename Callback>
std::vector<Callback>& Callbacks() {
    static std::vector<Callback> callbacks;
    return callbacks;
}

template <typename Callback>
int CallbackIndex(Callback cb) {
    std::vector<Callback>& all = Callbacks<Callback>();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == cb) return static_cast<int>(i);
    }
    all.push_back(cb);
    return static_cast<int>(all.size() - 1);
}

template <typename Callback>
Callback CallbackAt(int index) {
    const std::vector<Callback>& all = Callbacks<Callback>();
    return index >= 0 && static_cast<size_t>(index) < all.size() ? all[static_cast<size_t>(index)] : nullptr;
}

std::string Args(const Json& args) { return framework::JsonDump(args); }

class PageHostBridge final : public HostBridge {
public:
    std::string StringValue(std::string_view fn) override {
        const std::string name(fn);
        char* text = tb_host_get(name.c_str());
        if (!text) return HostBridge::StringValue(fn);
        std::string value = text;
        std::free(text);
        return value;
    }

    int IntValue(std::string_view fn) override {
        const std::string name(fn);
        char* text = tb_host_get(name.c_str());
        if (!text) return HostBridge::IntValue(fn);
        const long long value = std::strtoll(text, nullptr, 10);
        std::free(text);
        return value < INT32_MIN || value > INT32_MAX ? 0 : static_cast<int>(value);
    }

    void TextRequest(std::string_view fn, int requestId, const Json& args, HostStringCallback cb) override {
        Request(fn, 0, requestId, args, CallbackIndex(cb));
    }
    void CodeRequest(std::string_view fn, int requestId, const Json& args, HostIntCallback cb) override {
        Request(fn, 1, requestId, args, CallbackIndex(cb));
    }
    void CodeAndTextRequest(std::string_view fn, int requestId, const Json& args,
                            HostIntAndStringCallback cb) override {
        Request(fn, 2, requestId, args, CallbackIndex(cb));
    }
    void Subscribe(std::string_view fn, int requestId, const Json& args, HostStringCallback cb) override {
        Request(fn, fn == "onBarrageChange" ? 4 : 3, requestId, args, CallbackIndex(cb));
    }

    void Call(std::string_view fn, const Json& args) override {
        const std::string name(fn);
        if (!tb_host_call(name.c_str(), Args(args).c_str())) HostBridge::Call(fn, args);
    }

private:
    static void Request(std::string_view fn, int shape, int requestId, const Json& args, int callback) {
        const std::string name(fn);
        tb_host_request(name.c_str(), shape, requestId, Args(args).c_str(), callback);
    }
};

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void tb_host_answer_text(int callback, int requestId, const char* value) {
    if (HostStringCallback cb = CallbackAt<HostStringCallback>(callback)) cb(requestId, value);
}

EMSCRIPTEN_KEEPALIVE void tb_host_answer_code(int callback, int requestId, int code) {
    if (HostIntCallback cb = CallbackAt<HostIntCallback>(callback)) cb(requestId, code);
}

EMSCRIPTEN_KEEPALIVE void tb_host_answer_code_text(int callback, int requestId, int code, const char* value) {
    if (HostIntAndStringCallback cb = CallbackAt<HostIntAndStringCallback>(callback)) cb(requestId, code, value);
}

}  // extern "C"

std::unique_ptr<HostBridge> DefaultHostBridge() {
    if (tb_host_present()) {
        engine::Log::Info("LumoGameExt", "the host page's bridge answers");
        return std::make_unique<PageHostBridge>();
    }
    return std::make_unique<HostBridge>();
}

}  // namespace hostext
