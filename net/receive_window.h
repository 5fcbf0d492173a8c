#pragma once

// How many received bytes one connection may hold that its reader has not
// taken yet: messages read off the socket wait in memory (posted to the main
// thread, queued on the socket) until the frame pump hands them on, so a
// server that sends faster than the client reads would otherwise grow the
// client without bound. A read starts only while the bytes held and the
// largest message a read can bring stay within the cap together, so what is
// held never passes it; past that the reads wait, and the reader's release
// of what it has taken starts them again.
//
// The io thread takes and pauses, the main thread releases.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>

namespace net {

class ReceiveWindow {
public:
    ReceiveWindow(size_t cap, size_t largestMessage)
        : mCap(cap), mReadBelow(cap > largestMessage ? cap - largestMessage : 0) {}

    // A message of `n` bytes came off the socket. True when the next read
    // may start now; otherwise `resume` is kept, and called (on the thread
    // that releases) once there is room again.
    bool Take(size_t n, std::function<void()> resume) {
        std::lock_guard lock(mMutex);
        mHeld += n;
        mPeak = std::max(mPeak, mHeld);
        if (MayRead()) return true;
        mResume = std::move(resume);
        return false;
    }

    // The reader is done with `n` bytes it was given.
    void Release(size_t n) {
        std::function<void()> resume;
        {
            std::lock_guard lock(mMutex);
            mHeld -= std::min(n, mHeld);
            if (mResume && MayRead()) resume = std::exchange(mResume, nullptr);
        }
        if (resume) resume();
    }

    size_t Cap() const { return mCap; }
    size_t Held() const {
        std::lock_guard lock(mMutex);
        return mHeld;
    }
    // The most ever held at once.
    size_t Peak() const {
        std::lock_guard lock(mMutex);
        return mPeak;
    }
    bool Paused() const {
        std::lock_guard lock(mMutex);
        return static_cast<bool>(mResume);
    }

private:
    // Nothing held always lets a read start: with a cap below the largest
    // message, one message at a time.
    bool MayRead() const { return mHeld == 0 || mHeld <= mReadBelow; }

    const size_t mCap;
    const size_t mReadBelow;
    mutable std::mutex mMutex;
    size_t mHeld = 0;
    size_t mPeak = 0;
    std::function<void()> mResume;
};

}  // namespace net
