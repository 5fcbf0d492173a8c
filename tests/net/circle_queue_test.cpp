#include "net/circle_queue.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace nettest {

using engine::Log;
using net::CircleQueue;

namespace {

std::vector<uint8_t> Seq(int n, uint8_t first = 0) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST(CircleQueue, HoldsAtMostCapacityMinusOne) {
    Log::Capture cap;
    CircleQueue q(8);
    EXPECT_EQ(q.GetFreeSize(), 8);
    EXPECT_EQ(q.GetSpace(), 8);
    auto data = Seq(8);
    EXPECT_TRUE(q.PushData(data.data(), 0, 7));
    EXPECT_EQ(q.GetDataSize(), 7);
    EXPECT_EQ(q.GetFreeSize(), 1);
    EXPECT_FALSE(q.PushData(data.data(), 0, 1));
    EXPECT_TRUE(cap.Contains("Push Fail|1"));
    EXPECT_EQ(q.GetDataSize(), 7);
    EXPECT_TRUE(q.PushData(data.data(), 0, 0));  // an empty push always fits
}

TEST(CircleQueue, WrapsPastTheEndInPushOrder) {
    CircleQueue q(8);
    auto a = Seq(6, 10);
    auto b = Seq(5, 20);
    int n = 4;
    ASSERT_TRUE(q.PushData(a.data(), 0, 6));
    ASSERT_TRUE(q.PopData(nullptr, 0, n));
    EXPECT_EQ(n, 4);
    ASSERT_TRUE(q.PushData(b.data(), 0, 5));
    EXPECT_EQ(q.GetDataSize(), 7);
    EXPECT_LT(q.GetWritePos(), q.GetReadPos());  // the data wrapped

    std::vector<uint8_t> out(10, 0xEE);
    n = 10;
    ASSERT_TRUE(q.PopData(out.data(), 0, n));
    EXPECT_EQ(n, 7);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 7),
              (std::vector<uint8_t>{14, 15, 20, 21, 22, 23, 24}));
    EXPECT_EQ(out[7], 0xEE);
    EXPECT_EQ(q.GetDataSize(), 0);
}

TEST(CircleQueue, PeekLeavesBytesAndPopWithoutTargetOnlyDrops) {
    CircleQueue q(16);
    auto d = Seq(5, 1);
    q.PushData(d.data(), 0, 5);
    std::vector<uint8_t> a(8), b(8);
    int na = 3, nb = 3;
    ASSERT_TRUE(q.PeekData(a.data(), 2, na));
    ASSERT_TRUE(q.PeekData(b.data(), 2, nb));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[2], 1);
    EXPECT_EQ(a[4], 3);
    EXPECT_EQ(q.GetDataSize(), 5);
    int n = 2;
    ASSERT_TRUE(q.PopData(nullptr, 0, n));
    EXPECT_EQ(q.GetReadPos(), 2);
    n = 1;
    q.PeekData(a.data(), 0, n);
    EXPECT_EQ(a[0], 3);
}

TEST(CircleQueue, NegativeSizeIsRefused) {
    Log::Capture cap;
    CircleQueue q(8);
    auto d = Seq(4);
    q.PushData(d.data(), 0, 4);
    std::vector<uint8_t> out(4);
    for (bool pop : {false, true}) {
        int n = -1;
        EXPECT_FALSE(pop ? q.PopData(out.data(), 0, n) : q.PeekData(out.data(), 0, n));
        EXPECT_EQ(n, -1);
    }
    EXPECT_EQ(cap.Count("Invalid Size|-1"), 2u);
    EXPECT_EQ(q.GetReadPos(), 0);
    EXPECT_EQ(q.GetDataSize(), 4);
}

TEST(CircleQueue, EmptyPopSucceedsWithZero) {
    CircleQueue q(8);
    int n = 5;
    EXPECT_TRUE(q.PopData(nullptr, 0, n));
    EXPECT_EQ(n, 0);
    auto d = Seq(3);
    q.PushData(d.data(), 0, 3);
    q.Clear();
    EXPECT_EQ(q.GetDataSize(), 0);
    EXPECT_EQ(q.GetReadPos(), 0);
    EXPECT_EQ(q.GetWritePos(), 0);
}

// One writer and one reader on two threads, with odd chunk sizes so every
// wrap position is crossed: the reader sees the byte sequence exactly.
TEST(CircleQueue, SingleProducerSingleConsumerAcrossThreads) {
    CircleQueue q(1031);
    constexpr uint32_t kTotal = 2'000'000;
    std::thread producer([&] {
        uint8_t buf[97];
        uint32_t next = 0;
        int size = 1;
        while (next < kTotal) {
            const int n =
                static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(size), kTotal - next));
            for (int i = 0; i < n; ++i)
                buf[i] = static_cast<uint8_t>((next + static_cast<uint32_t>(i)) * 7u);
            if (q.GetFreeSize() > n) {
                ASSERT_TRUE(q.PushData(buf, 0, n));
                next += static_cast<uint32_t>(n);
                size = size % 97 + 1;
            } else {
                std::this_thread::yield();
            }
        }
    });
    uint32_t got = 0;
    bool ok = true;
    uint8_t out[113];
    while (got < kTotal && ok) {
        int n = 113;
        q.PopData(out, 0, n);
        for (int i = 0; i < n; ++i)
            ok &= out[i] == static_cast<uint8_t>((got + static_cast<uint32_t>(i)) * 7u);
        got += static_cast<uint32_t>(n);
        if (n == 0) std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, kTotal);
}

}  // namespace

namespace {

std::vector<uint8_t> Joined(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    std::vector<uint8_t> out(a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

}  // namespace

// The copy-free sides: spans of the held bytes and of the free room, split
// where they wrap, at every starting position of a small queue.
TEST(CircleQueue, SpansSeeTheHeldBytesAndTheRoomInOrder) {
    for (int start = 0; start < 8; ++start) {
        CircleQueue q(8);
        auto pad = Seq(8);
        int n = start;
        ASSERT_TRUE(q.PushData(pad.data(), 0, start));
        ASSERT_TRUE(q.PopData(nullptr, 0, n));

        // Written through the free spans: 7 of 8 bytes at most.
        auto room = q.GetFreeSpans();
        ASSERT_EQ(room.Size(), 7) << start;
        EXPECT_EQ(room.first.size(), static_cast<size_t>(std::min(7, 8 - start))) << start;
        const auto data = Seq(5, 40);
        for (size_t i = 0; i < data.size(); ++i)
            (i < room.first.size() ? room.first[i] : room.second[i - room.first.size()]) = data[i];
        q.Commit(5);
        EXPECT_EQ(q.GetDataSize(), 5);
        EXPECT_EQ(q.GetFreeSpans().Size(), 2);

        // Read back through the held spans, partly consumed.
        auto held = q.PeekSpans(100);
        EXPECT_EQ(Joined(held.first, held.second), data) << start;
        EXPECT_EQ(q.PeekSpans(3).Size(), 3);
        q.Consume(3);
        held = q.PeekSpans(100);
        EXPECT_EQ(Joined(held.first, held.second), (std::vector<uint8_t>{43, 44})) << start;
        q.Consume(2);
        EXPECT_EQ(q.GetDataSize(), 0);
        EXPECT_EQ(q.PeekSpans(4).Size(), 0);
    }
}

namespace {

// Compacting moves one short run of held bytes to the front and leaves
// everything else where it is; the bytes come out as they went in.
TEST(CircleQueue, CompactMovesOnlyAShortUnwrappedRunToTheFront) {
    struct Case {
        int skip, hold, limit;
        bool moves;
    };
    const Case cases[] = {
        {10, 4, 4, true},    // a run within the limit
        {10, 0, 4, true},    // empty: starts over at the front
        {10, 5, 4, false},   // longer than the limit
        {0, 4, 4, false},    // at the front already
        {14, 4, 4, false},   // wrapped past the end
    };
    for (const Case& c : cases) {
        CircleQueue q(16);
        auto skip = Seq(c.skip), held = Seq(c.hold, 100);
        ASSERT_TRUE(q.PushData(skip.data(), 0, c.skip));
        int skipped = c.skip;
        ASSERT_TRUE(q.PopData(nullptr, 0, skipped));
        ASSERT_TRUE(q.PushData(held.data(), 0, c.hold));
        EXPECT_EQ(q.Compact(c.limit), c.moves) << c.skip << " " << c.hold;
        if (c.moves) {
            EXPECT_EQ(q.GetReadPos(), 0);
            EXPECT_EQ(q.GetWritePos(), c.hold);
        }
        // Still one queue of capacity - 1, in order.
        auto more = Seq(15 - c.hold, 50);
        ASSERT_TRUE(q.PushData(more.data(), 0, 15 - c.hold));
        std::vector<uint8_t> out(15);
        int n = 15;
        ASSERT_TRUE(q.PopData(out.data(), 0, n));
        ASSERT_EQ(n, 15);
        held.insert(held.end(), more.begin(), more.end());
        EXPECT_EQ(out, held) << c.skip << " " << c.hold;
    }
}

}  // namespace

}  // namespace nettest
