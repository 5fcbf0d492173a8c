#pragma once

// The transport's one background thread and the io_context it runs. The
// thread starts with the first use and runs until Restart (test fixtures),
// which stops it, destroys every pending handler and makes a fresh context.

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace net {

class IoService {
public:
    static IoService& Instance();

    // The running context; starts the thread if it is not running.
    boost::asio::io_context& Context();
    bool IsIoThread() const { return std::this_thread::get_id() == mThreadId.load(); }
    // Stops and joins the thread and drops everything pending. Not from the
    // io thread itself.
    void Restart();

private:
    using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

    std::mutex mMutex;
    std::unique_ptr<boost::asio::io_context> mContext =
        std::make_unique<boost::asio::io_context>(1);
    std::optional<WorkGuard> mWork;
    std::thread mThread;
    std::atomic<std::thread::id> mThreadId{};
};

}  // namespace net
