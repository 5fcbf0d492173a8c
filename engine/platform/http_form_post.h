#pragma once

// An HTTP form post that runs in the background and is polled from the main
// thread, once per frame, until IsDone().
//
// http:// and https:// URLs; anything else ends at once with an error. Over
// https the server's certificate must chain to a root the system trusts (or
// to one of extraCaCertificatesPem) and name the URL's host. A transport or
// TLS failure, the time-out, or a response status of 400 and above ends with
// Error() set; the response body is kept either way.
//
// NOTE: destroying the handle does not cancel the request: it finishes in
// the background and its answer is dropped. Reset() cancels them all.

#include "engine/platform/http_form.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

struct HttpFormPostOptions {
    // From the start of the post to the whole response. Name resolution of
    // a host name is not covered; numeric hosts need none.
    std::chrono::milliseconds timeout{30000};
    // A longer response body fails the post rather than filling memory.
    size_t maxResponseBytes = 1 << 20;
    // Roots trusted beside the system's, PEM text (a private CA, tests).
    std::string extraCaCertificatesPem{};
};

class HttpFormPost {
public:
    // Starts the post at once.
    HttpFormPost(std::string_view url, const HttpForm& form, HttpFormPostOptions options = {});
    ~HttpFormPost();
    HttpFormPost(HttpFormPost&&) noexcept;
    HttpFormPost& operator=(HttpFormPost&&) noexcept;
    HttpFormPost(const HttpFormPost&) = delete;
    HttpFormPost& operator=(const HttpFormPost&) = delete;

    // True once the post has succeeded or failed; the values below are final then.
    bool IsDone() const;
    // Empty while pending and on success.
    std::string Error() const;
    // The response's status, or 0 when none arrived.
    int StatusCode() const;
    std::string ResponseText() const;

    // Cancels every post in flight (each ends with the error "Cancelled") and
    // stops the background thread; the next post starts it again. For tests
    // and for the end of the run.
    static void Reset();

    struct State;

private:
    std::shared_ptr<State> mState;
};

}  // namespace engine
