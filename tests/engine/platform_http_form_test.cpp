/*
 * Checks form encoding by itself and then the background post that sends such a form to a small
 * local server. A post starts in its constructor, and the caller polls `IsDone()` before reading
 * the error, status and text. All posts share one worker, which `HttpFormPost::Reset()` cancels
 * and a later post starts again, so the fixture resets it after each test. Failures are reported
 * through `Error()`, and an empty error means success.
 */
#include "engine/platform/http_form.h"
#include "engine/platform/http_form_post.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include "tests/engine/test_http_server.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace enginetest {

using namespace engine;

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

using enginetest::TestHttpServer;

namespace {

// Polls as the frame loop does; gives up after a bound so no test hangs.
bool WaitDone(const HttpFormPost& post, std::chrono::milliseconds bound = 10s) {
    // The steady clock keeps the bound correct even if the wall clock is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!post.IsDone()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

HttpForm FeedbackForm(std::string comment) {
    HttpForm form;
    form.AddField("rate", "1");
    form.AddField("lang", "English");
    form.AddField("comment", std::move(comment));
    return form;
}

class HttpFormPostTest : public testing::Test {
protected:
    // Ends whatever a test left in flight, so no post runs on into the next test.
    void TearDown() override { HttpFormPost::Reset(); }
};

}  // namespace

TEST(HttpFormEncoding, EncodesFieldsInOrderWithSpacesAsPlus) {
    struct Case {
        std::string value;
        std::string encoded;
    };
    // A space becomes a plus, so a literal plus must become %2B to stay distinguishable. Text
    // outside ASCII is escaped byte by byte in UTF-8: "è" is the bytes C3 A8 and gives %C3%A8.
    // Letters, digits and the four marks - _ . ~ pass unchanged.
    const Case cases[] = {
        {"", ""},
        {"a b", "a+b"},
        {"fish & chips = 2+2 100%", "fish+%26+chips+%3D+2%2B2+100%25"},
        {"très 好", "tr%C3%A8s+%E5%A5%BD"},
        {"A-z_0.9~", "A-z_0.9~"},
        {"?/#:@!*'()[],;$\n", "%3F%2F%23%3A%40%21%2A%27%28%29%5B%5D%2C%3B%24%0A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        HttpForm form;
        form.AddField("comment", c.value);
        EXPECT_EQ(form.Encode(), "comment=" + c.encoded);
    }
    HttpForm form = FeedbackForm("");
    // Names are escaped by the same rules as values, and a field with an empty value still appears
    // as "comment=".
    form.AddField("odd name&", "x");
    EXPECT_EQ(form.Encode(), "rate=1&lang=English&comment=&odd+name%26=x");
    EXPECT_EQ(HttpForm().Encode(), "");
}

TEST_F(HttpFormPostTest, PostsTheEncodedFormAndReadsTheReply) {
    TestHttpServer server(TestHttpServer::Mode::Reply, 200, "thanks");
    const HttpForm form = FeedbackForm("nice & fast, très bien");
    HttpFormPost post(server.Url("/feedback/feedback.php"), form);
    ASSERT_TRUE(WaitDone(post));
    EXPECT_EQ(post.Error(), "");
    EXPECT_EQ(post.StatusCode(), 200);
    EXPECT_EQ(post.ResponseText(), "thanks");

    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/feedback/feedback.php");
    EXPECT_EQ(seen[0].host, server.Url("").substr(7));
    EXPECT_EQ(seen[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].body, "rate=1&lang=English&comment=nice+%26+fast%2C+tr%C3%A8s+bien");
}

TEST_F(HttpFormPostTest, ErrorStatusIsAFailureWithItsBodyKept) {
    TestHttpServer server(TestHttpServer::Mode::Reply, 404, "no such page");
    HttpFormPost post(server.Url("/missing?x=1"), FeedbackForm("x"));
    ASSERT_TRUE(WaitDone(post));
    // An HTTP error status sets the error text, yet status and body stay readable, unlike a
    // transport failure, where the status stays 0.
    EXPECT_EQ(post.Error(), "HTTP 404 Not Found");
    EXPECT_EQ(post.StatusCode(), 404);
    EXPECT_EQ(post.ResponseText(), "no such page");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/missing?x=1");
}

TEST_F(HttpFormPostTest, TransportFailuresEndWithAnError) {
    // A port nobody listens on.
    asio::io_context io;
    // Port 0 makes the system choose a free port. Closing the acceptor again leaves a port number
    // with no listener, so the connection is refused.
    tcp::acceptor probe(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    const auto port = probe.local_endpoint().port();
    probe.close();
    HttpFormPost refused("http://127.0.0.1:" + std::to_string(port) + "/", FeedbackForm(""));

    TestHttpServer silent(TestHttpServer::Mode::Silent);
    // 300 ms is far below the 10 s bound of `WaitDone`, so the post's own timeout ends the wait.
    HttpFormPost timedOut(silent.Url("/slow"), FeedbackForm(""), {.timeout = 300ms});

    TestHttpServer huge(TestHttpServer::Mode::Reply, 200, std::string(4096, 'x'));
    // The reply has 4096 bytes against a limit of 1024, so the post fails and gives no partial
    // text.
    HttpFormPost tooLong(huge.Url("/"), FeedbackForm(""), {.maxResponseBytes = 1024});

    for (const HttpFormPost* post : {&refused, &timedOut, &tooLong}) {
        ASSERT_TRUE(WaitDone(*post));
        EXPECT_NE(post->Error(), "");
    }
    EXPECT_EQ(refused.StatusCode(), 0);
    EXPECT_EQ(timedOut.Error(), "Request timed out");
    EXPECT_EQ(timedOut.StatusCode(), 0);
    EXPECT_EQ(tooLong.ResponseText(), "");
}

TEST_F(HttpFormPostTest, UnsupportedOrBadUrlsFailAtOnce) {
    for (const char* url : {"ftp://127.0.0.1/", "not a url", "http:///path", ""}) {
        SCOPED_TRACE(url);
        HttpFormPost post(url, FeedbackForm(""));
        // There is no waiting here: a rejected URL must leave the post finished when the
        // constructor returns.
        EXPECT_TRUE(post.IsDone());
        EXPECT_NE(post.Error(), "");
    }
    HttpFormPost ftp("ftp://127.0.0.1/", FeedbackForm(""));
    EXPECT_NE(ftp.Error().find("https://"), std::string::npos) << "names the schemes it takes";
}

TEST_F(HttpFormPostTest, DroppedHandlesAndResetLeaveNothingRunning) {
    TestHttpServer silent(TestHttpServer::Mode::Silent);
    { HttpFormPost dropped(silent.Url("/a"), FeedbackForm("")); }  // the post carries on unseen
    HttpFormPost held(silent.Url("/b"), FeedbackForm(""));
    // Both requests must have reached the server before the reset, otherwise the test would not
    // show cancelling a post in flight. The count of two also proves that dropping a handle does
    // not stop its post.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (silent.Requests().size() < 2 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
    ASSERT_EQ(silent.Requests().size(), 2u);
    EXPECT_FALSE(held.IsDone());

    HttpFormPost::Reset();
    // Checked without polling, because held posts must already be finished when `Reset()` returns.
    EXPECT_TRUE(held.IsDone());
    EXPECT_EQ(held.Error(), "Cancelled");

    // The worker starts again for the next post.
    TestHttpServer server(TestHttpServer::Mode::Reply, 200, "again");
    HttpFormPost next(server.Url("/"), FeedbackForm(""));
    ASSERT_TRUE(WaitDone(next));
    EXPECT_EQ(next.ResponseText(), "again");
}

}  // namespace enginetest
