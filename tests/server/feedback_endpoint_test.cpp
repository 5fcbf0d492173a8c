// The development server's feedback endpoint: the form's posts are taken
// and counted in the log, the comment never; anything else is refused with
// its status.

#include "test_support.h"

#include "engine/core/log.h"
#include "server/game_server.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include <thread>

namespace servertest {

using namespace server;

namespace {

using namespace std::chrono_literals;
namespace beast = boost::beast;
namespace http = beast::http;

// Runs a real GameServer on its own thread for one test, so the test's thread can block in
// Request() as an ordinary client.
class FeedbackServer {
public:
    FeedbackServer() : mServer(Options(), SmallArena()) {
        std::string error;
        // A failed start throws before the thread exists, so no joinable std::thread is left to
        // destroy, which would terminate the process.
        if (!mServer.Start(error)) throw std::runtime_error(error);
        mThread = std::thread([this] { mServer.Run(); });
    }
    ~FeedbackServer() {
        // Stop comes first because the thread is inside Run() and join() waits for that to return.
        mServer.Stop();
        mThread.join();
    }
    uint16_t Port() const { return mServer.FeedbackPort(); }

private:
    static ServerOptions Options() {
        ServerOptions o;
        o.mHost = "127.0.0.1";
        o.mPort = 0;
        o.mBots = 0;
        // Zero leaves the choice of port to the system, so tests can't collide on a fixed one;
        // Port() gives the real number.
        o.mFeedbackPort = 0;
        return o;
    }
    GameServer mServer;
    std::thread mThread;
};

// Status stays 0 when connecting, writing or reading fails, which matches no status the tests
// expect.
struct Answer {
    int status = 0;
    std::string body;
};

// One request, within a few seconds.
Answer Request(uint16_t port, http::verb method, const std::string& target, const std::string& body) {
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    http::request<http::string_body> request(method, target, 11);
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::content_type, "application/x-www-form-urlencoded");
    request.body() = body;
    // Sets Content-Length from the body, so it has to follow the assignment above.
    request.prepare_payload();
    http::response<http::string_body> response;
    beast::flat_buffer buffer;
    Answer answer;
    // Set once, so the 5 s cover connect, write and read together.
    stream.expires_after(5s);
    stream.async_connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port),
                         [&](beast::error_code ec) {
                             if (ec) return;
                             http::async_write(stream, request, [&](beast::error_code wec, size_t) {
                                 if (wec) return;
                                 http::async_read(stream, buffer, response, [&](beast::error_code rec, size_t) {
                                     if (rec) return;
                                     answer.status = static_cast<int>(response.result_int());
                                     answer.body = response.body();
                                 });
                             });
                         });
    // Runs the handlers, which use this function's locals by reference. It returns as soon as no
    // work is left; 6 s outlast the stream's 5 s, so a timeout still reaches its handler.
    io.run_for(6s);
    return answer;
}

TEST(FeedbackEndpoint, APostIsThankedAndLoggedWithoutItsComment) {
    // Declared before the server, so it is destroyed only after the server's thread has been
    // joined.
    engine::Log::Capture log(engine::LogLevel::Info);
    FeedbackServer server;
    ASSERT_GT(server.Port(), 0);
    const Answer a = Request(server.Port(), http::verb::post, "/feedback/feedback.php",
                             "rate=4&lang=German&comment=Tanks+%26+more%3A+tr%C3%A8s+SECRET");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "thanks");
    ASSERT_EQ(log.Count("feedback: "), 1u);
    // The size is that of the decoded text: each + and %XX becomes one byte, and the è takes two
    // (%C3%A8), which makes 26.
    EXPECT_TRUE(log.Contains("feedback: rate=4 lang=German comment=26 bytes"));
    EXPECT_FALSE(log.Contains("SECRET"));
}

TEST(FeedbackEndpoint, AnythingButTheFormsPostIsRefused) {
    engine::Log::Capture log(engine::LogLevel::Info);
    FeedbackServer server;
    struct Case {
        http::verb method;
        std::string target, body;
        int status;
    };
    // The last body is 20,015 bytes with a valid rate, so only its size can get it refused.
    const Case cases[] = {
        {http::verb::get, "/feedback/feedback.php", "", 405},
        {http::verb::post, "/feedback/other.php", "rate=1", 404},
        {http::verb::post, "/feedback/feedback.php", "lang=German&comment=x", 400},
        {http::verb::post, "/feedback/feedback.php", "rate=0&lang=German", 400},
        {http::verb::post, "/feedback/feedback.php", "rate=5x", 400},
        {http::verb::post, "/feedback/feedback.php", "rate=1&comment=" + std::string(20000, 'x'), 413},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + " " + c.body.substr(0, 30));
        EXPECT_EQ(Request(server.Port(), c.method, c.target, c.body).status, c.status);
    }
    // Checked before the final post, whose valid rate may be logged.
    EXPECT_FALSE(log.Contains("feedback: rate="));
    // Still serving after them all.
    EXPECT_EQ(Request(server.Port(), http::verb::post, "/feedback/feedback.php?x=1", "rate=1").status, 200);
}

}  // namespace
}  // namespace servertest
