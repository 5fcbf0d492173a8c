/*
 * Runs each post as a browser fetch and hands its answer to C++ by polling. tb_post_start files a
 * record under a number in Module.tbPosts, the fetch callbacks fill it in, and State::Poll takes
 * it out once, after which State holds the final values. The callbacks need control to return to
 * the browser, so a loop that spins on IsDone() without yielding would never see the post end.
 * Pending() lists the started posts for Reset() to cancel.
 */
#include "engine/platform/http_form_post.h"

// Form posts of the page go through the browser's fetch: the browser's own
// TLS and certificate store, its proxy and its rules on what a page may
// send where (a server of another origin must allow the post, or its answer
// stays unreadable and the post fails). The main thread polls; nothing
// waits.

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace engine {

namespace {

// Returns the post's number, counted from 1, so 0 is free to mean "no post". The first call of
// finish settles the result and later ones are ignored: the time-out therefore calls finish before
// abort, or the abort's own rejection would replace "Request timed out". The timer is stopped only
// by finish, so it covers reading the body too. A status such as 404 sets the error but keeps the
// body.
EM_JS(int, tb_post_start, (const char* url, const char* contentType, const char* body, int timeoutMs,
                           int maxBytes), {
    const posts = Module.tbPosts || (Module.tbPosts = {next: 1, live: {}});
    const id = posts.next++;
    const post = {done: false, error: "", status: 0, body: "", abort: new AbortController()};
    posts.live[id] = post;
    const finish = (error, status, text) => {
        if (post.done) return;
        clearTimeout(post.timer);
        post.done = true;
        post.error = error;
        post.status = status;
        post.body = text;
    };
    post.timer = setTimeout(() => {
        finish("Request timed out", 0, "");
        post.abort.abort();
    }, timeoutMs);
    fetch(UTF8ToString(url), {
        method: "POST",
        headers: {"Content-Type": UTF8ToString(contentType)},
        body: UTF8ToString(body),
        signal: post.abort.signal,
    }).then(async (response) => {
        const text = await response.text();
        if (text.length > maxBytes) return finish("Response too large", response.status, "");
        const error = response.status >= 400 ? "HTTP " + response.status + " " + response.statusText : "";
        finish(error, response.status, text);
    }).catch((e) => finish(String(e && e.message ? e.message : e) || "Request failed", 0, ""));
    return id;
});

// Once done: the error, status and body, and the post is forgotten.
EM_JS(int, tb_post_take, (int id, char** error, int* status, char** body), {
    const posts = Module.tbPosts;
    const post = posts && posts.live[id];
    if (!post || !post.done) return 0;
    delete posts.live[id];
    const put = (text, where) => {
        const size = lengthBytesUTF8(text) + 1;
        const p = _malloc(size);
        stringToUTF8(text, p, size);
        HEAPU32[where >> 2] = p;
    };
    put(post.error, error);
    put(post.body, body);
    HEAP32[status >> 2] = post.status;
    return 1;
});

// The handle is gone: the post runs on, its answer is dropped.
EM_JS(void, tb_post_forget, (int id), {
    const posts = Module.tbPosts;
    if (posts) delete posts.live[id];
});

// Does nothing for a post already taken or forgotten. The record is removed before the abort, so
// the rejection that follows settles an object no poll can find.
EM_JS(void, tb_post_cancel, (int id), {
    const posts = Module.tbPosts;
    const post = posts && posts.live[id];
    if (!post) return;
    delete posts.live[id];
    clearTimeout(post.timer);
    post.abort.abort();
});

// Takes ownership of a buffer that tb_post_take allocated with _malloc: the text is copied, then
// the buffer is freed.
std::string TakeString(char* text) {
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

}  // namespace

// Owns one browser post through its number. Copying is disabled because the first copy destroyed
// would forget the post while the other still polls for it.
struct HttpFormPost::State {
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        // Harmless after the answer was taken, as the record is already gone by then.
        if (id != 0) tb_post_forget(id);
    }

    int id = 0;
    bool done = false;
    std::string error;
    int status = 0;
    std::string body;

    void Finish(std::string err) {
        done = true;
        error = std::move(err);
    }

    // Takes the browser's answer once it has come.
    void Poll() {
        // Once done, the values stay final: the browser's record can be taken only once, and a
        // refused or cancelled post has none to take.
        if (done) return;
        char* errorText = nullptr;
        char* bodyText = nullptr;
        int code = 0;
        if (!tb_post_take(id, &errorText, &code, &bodyText)) return;
        done = true;
        error = TakeString(errorText);
        body = TakeString(bodyText);
        status = code;
    }
};

namespace {

// Weak references, so being listed here does not keep a State alive after its handle is gone.
std::vector<std::weak_ptr<HttpFormPost::State>>& Pending() {
    static std::vector<std::weak_ptr<HttpFormPost::State>> pending;
    return pending;
}

}  // namespace

HttpFormPost::HttpFormPost(std::string_view url, const HttpForm& form, HttpFormPostOptions options)
    : mState(std::make_shared<State>()) {
    const std::string target(url);
    // The prefix must match exactly, in lower case. A refused URL leaves id at 0 and is not listed
    // in Pending().
    if (target.rfind("http://", 0) != 0 && target.rfind("https://", 0) != 0) {
        mState->Finish("Unsupported URL scheme: only http:// and https:// can be posted to");
        return;
    }
    const std::string type(kFormContentType);
    // The temporary from Encode() lives until this call returns, which is enough: the script
    // copies its strings before returning. The size limit is capped so that 3000000000, say,
    // becomes 2147483647 and not a negative int.
    mState->id = tb_post_start(target.c_str(), type.c_str(), form.Encode().c_str(),
                               static_cast<int>(options.timeout.count()),
                               static_cast<int>(std::min<size_t>(options.maxResponseBytes, INT32_MAX)));
    // Entries of destroyed handles are dropped at each new post, which keeps the list from growing
    // over a long run.
    std::erase_if(Pending(), [](const std::weak_ptr<State>& w) { return w.expired(); });
    Pending().push_back(mState);
}

HttpFormPost::~HttpFormPost() = default;
// A moved-from handle has a null mState, so it may only be destroyed or assigned to, not queried.
HttpFormPost::HttpFormPost(HttpFormPost&&) noexcept = default;
HttpFormPost& HttpFormPost::operator=(HttpFormPost&&) noexcept = default;

bool HttpFormPost::IsDone() const {
    // Each accessor polls first, so none depends on IsDone() having been called before it.
    mState->Poll();
    return mState->done;
}

std::string HttpFormPost::Error() const {
    mState->Poll();
    return mState->error;
}

int HttpFormPost::StatusCode() const {
    mState->Poll();
    return mState->status;
}

std::string HttpFormPost::ResponseText() const {
    mState->Poll();
    return mState->body;
}

void HttpFormPost::Reset() {
    for (const auto& weak : Pending()) {
        // done is the state as last polled, so a post whose answer has arrived but was not yet
        // taken is cancelled too.
        if (auto state = weak.lock(); state && !state->done) {
            tb_post_cancel(state->id);
            state->Finish("Cancelled");
        }
    }
    Pending().clear();
}

}  // namespace engine
