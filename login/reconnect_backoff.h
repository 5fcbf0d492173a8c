#pragma once

// How long to wait before the next reconnect. The first try after a lost
// connection goes at once; when tries keep failing (refused, or accepted and
// closed straight away) the wait doubles up to a cap, so a server that
// accepts and drops every connection does not get a tight loop of them.
// A connection that stays up long enough starts the count again.
//
// Called from the socket completion thread and the main thread: locked.

#include <mutex>
#include <optional>

namespace login {

struct ReconnectBackoffConfig {
    double firstDelay = 0.5;  // seconds, after the first failed try
    double maxDelay = 5.0;
    double lastsAfter = 5.0;  // a connection up this long resets the count
};

class ReconnectBackoff {
public:
    explicit ReconnectBackoff(ReconnectBackoffConfig config = {}) : mConfig(config) {}

    void OnConnected(double now);
    // The connection closed or a connect failed at `now`: seconds to wait
    // before the next try.
    double NextDelay(double now);
    void Reset();
    int Failures() const;

private:
    ReconnectBackoffConfig mConfig;
    mutable std::mutex mMutex;
    std::optional<double> mConnectedAt;
    int mFailures = 0;
};

}  // namespace login
