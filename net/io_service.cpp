#include "net/io_service.h"

#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace net {

IoService& IoService::Instance() {
    static IoService* service = new IoService;  // never destroyed: its thread may run during exit
    return *service;
}

boost::asio::io_context& IoService::Context() {
    // Restart holds the lock while it waits for this thread to end, so a
    // handler asking here must not take it; the context only changes once
    // this thread is gone.
    if (IsIoThread()) return *mContext;
    std::lock_guard lock(mMutex);
    if (!mThread.joinable()) {
        mWork.emplace(mContext->get_executor());
        boost::asio::io_context* context = mContext.get();
        mThread = std::thread([this, context] {
            mThreadId.store(std::this_thread::get_id());
            for (;;) {
                try {
                    context->run();
                    break;
                } catch (const std::exception& e) {
                    // A subscriber that throws must not take the completion thread down.
                    engine::Log::Error("net", "completion handler failed: {}", e.what());
                }
            }
        });
    }
    return *mContext;
}

void IoService::Restart() {
    TB_ASSERT(!IsIoThread(), "Restart from the io thread would join itself");
    std::unique_ptr<boost::asio::io_context> old;
    {
        std::lock_guard lock(mMutex);
        if (mThread.joinable()) {
            mWork.reset();
            mContext->stop();
            mThread.join();
            mThreadId.store(std::thread::id{});
        }
        old = std::move(mContext);
        mContext = std::make_unique<boost::asio::io_context>(1);
    }
    old.reset();
}

}  // namespace net
