/*
 * Checks how an event keeps and calls its subscribers: call order, what identifies a subscription,
 * and which list a raise sees when handlers change it. Handlers append to a vector or bump a
 * counter, and the tests compare that record after raising. The last test changes the list while
 * another thread raises.
 */
#include "engine/core/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace enginetest {

namespace {

struct Listener {
    std::vector<int>* calls;
    int id;
    // Packs listener and value into one number, so a single vector shows both who ran and in what
    // order: listener 2 raised with 7 records 207.
    void OnValue(int v) { calls->push_back(id * 100 + v); }
    void OnOther(int v) { calls->push_back(-v); }
};

}  // namespace

TEST(Event, RaisesInSubscriptionOrder) {
    std::vector<int> calls;
    Listener a{&calls, 1}, b{&calls, 2};
    engine::Event<int> e;
    e.Add(&b, &Listener::OnValue);
    e.Add(&a, &Listener::OnValue);
    e.Raise(7);
    EXPECT_EQ(calls, (std::vector<int>{207, 107}));
}

TEST(Event, RemoveThenAddAttachesOnce) {
    std::vector<int> calls;
    Listener a{&calls, 1};
    engine::Event<int> e;
    for (int i = 0; i < 3; ++i) {
        // Nothing is attached on the first pass, so Remove must also accept a subscription that is
        // not there.
        e.Remove(&a, &Listener::OnValue);
        e.Add(&a, &Listener::OnValue);
    }
    e.Raise(1);
    EXPECT_EQ(calls, (std::vector<int>{101}));
}

TEST(Event, IdentityIsObjectAndMethod) {
    std::vector<int> calls;
    Listener a{&calls, 1}, b{&calls, 2};
    engine::Event<int> e;
    e.Add(&a, &Listener::OnValue);
    e.Add(&a, &Listener::OnOther);
    e.Add(&b, &Listener::OnValue);
    e.Remove(&a, &Listener::OnValue);
    e.Raise(3);
    EXPECT_EQ(calls, (std::vector<int>{-3, 203}));
}

TEST(Event, RaiseWalksTheListAsItWasWhenItBegan) {
    engine::Event<> e;
    int late = 0;
    int owner = 0;
    // Every raise attaches one more counter under the same owner. The second raise therefore calls
    // only the counter added by the first, giving 1, though two are attached by its end.
    e.Add(&owner, [&] { e.Add(&late, [&] { ++late; }); });
    e.Raise();
    EXPECT_EQ(late, 0);
    e.Raise();
    EXPECT_EQ(late, 1);
}

// A batch of raises sees every change of the list from the raise after it,
// as single raises do, whether made inside a raise or between two.
TEST(Event, BatchRaisesSeeTheListAsEachBegins) {
    engine::Event<int> e;
    std::vector<int> calls;
    int first = 0, late = 0, between = 0;
    e.Add(&first, [&](int v) {
        calls.push_back(v);
        if (v == 1) e.Add(&late, [&](int w) { calls.push_back(100 + w); });
        // Removing itself during raise 2 does not stop that raise from reaching the later
        // subscriber, hence 102 after 2; from raise 3 on, only the later ones answer.
        if (v == 2) e.Remove(&first);
    });
    engine::Event<int>::Batch batch(e);
    batch.Raise(1);
    batch.Raise(2);
    batch.Raise(3);
    e.Add(&between, [&](int w) { calls.push_back(200 + w); });
    batch.Raise(4);
    e.Clear();
    batch.Raise(5);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 102, 103, 104, 204}));
}

TEST(Event, ThrowingSubscriberEndsTheRaise) {
    engine::Event<> e;
    int a = 0, b = 0, after = 0;
    e.Add(&a, [&] { ++a; });
    e.Add(&b, [&] { throw std::runtime_error("boom"); });
    e.Add(&after, [&] { ++after; });
    EXPECT_THROW(e.Raise(), std::runtime_error);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(after, 0);
}

TEST(Event, SubscribeWhileAnotherThreadRaises) {
    engine::Event<int> e;
    std::atomic<int> sum{0};
    std::atomic<bool> stop{false};
    std::thread raiser([&] {
        while (!stop.load()) e.Raise(1);
    });
    // Only the addresses serve as identities; the values are never read.
    int owners[64];
    for (int i = 0; i < 64; ++i) e.Add(&owners[i], [&](int v) { sum += v; });
    for (int i = 0; i < 64; ++i) e.Remove(&owners[i]);
    // The raiser loops until this is set, so it must come before the join.
    stop = true;
    raiser.join();
    EXPECT_EQ(e.Count(), 0u);
}

}  // namespace enginetest
