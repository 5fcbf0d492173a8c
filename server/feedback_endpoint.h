#pragma once

// The feedback form's endpoint, for playing on one machine: an HTTP server
// that takes the form's posts at /feedback/feedback.php, answers 200
// "thanks" and logs one line per post with its rating, language and the
// comment's length. The comment itself is the player's: never logged.
//
// One request per connection, at most a few connections at once, a small
// body, and a time limit on each; anything else is answered with its
// status (404, 405, 400, 413) and closed.
//
// NOTE: runs on the server's one io_context thread.

#include "server/accept_backoff.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace server {

class FeedbackEndpoint {
public:
    static constexpr const char* kPath = "/feedback/feedback.php";

    explicit FeedbackEndpoint(boost::asio::io_context& io);

    // Listens on host:port (0 picks a port); false with the reason when it cannot.
    bool Start(const std::string& host, uint16_t port, std::string& error);
    uint16_t Port() const { return mPort; }
    // Stops accepting; posts under way finish by themselves.
    void Stop();

    class Session;

private:
    void Accept();
    void SessionEnded();

    boost::asio::ip::tcp::acceptor mAcceptor;
    AcceptBackoff mBackoff;
    size_t mOpen = 0;
    uint16_t mPort = 0;
    bool mAccepting = false;
    bool mStopping = false;
};

}  // namespace server
