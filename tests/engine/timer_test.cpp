/*
 * Checks the named timers of a behaviour: when they fire, how they are cancelled and what stops
 * them. The expected counts rest on Frames advancing game time by 0.02 s per frame, while
 * Engine::Step takes a length of its own.
 */
#include "engine/core/time.h"
#include "engine_fixture.h"

namespace enginetest {

using namespace engine;

using enginetest::EngineTest;
using enginetest::Journal;
using enginetest::MakeRecorder;

using Timers = EngineTest;

TEST_F(Timers, RepeatingWithDelayZeroTicksInTheFrameItStarted) {
    Journal j;
    auto r = MakeRecorder(j, "r");
    r->recordFrames = false;
    std::vector<std::int64_t> ticks;
    r->onUpdate = [&] {
        // The timer is started from Update in frame 2, so timers must run after Update for the
        // first tick to fall in that same frame. The next is due at 0.04 + 1.0 = 1.04 s, which is
        // frame 52.
        if (Time::FrameCount() == 2) r->InvokeRepeating("count", 0.0f, 1.0f, [&] { ticks.push_back(Time::FrameCount()); });
    };
    Frames(1);
    Frames(1);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{2}));
    Frames(49);  // up to 1.02 s; started at 0.04
    EXPECT_EQ(ticks.size(), 1u);
    Frames(1);   // 1.04 s
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{2, 52}));
    EXPECT_TRUE(r->IsInvoking("count"));
}

TEST_F(Timers, InvokeOnceCancelAndIsInvoking) {
    Journal j;
    auto r = MakeRecorder(j, "r");
    int once = 0, other = 0;
    // A delay of 0.05 s lies between frame 2 (0.04 s) and frame 3 (0.06 s), so the callback must
    // wait for the third frame.
    r->Invoke("once", 0.05f, [&] { ++once; });
    r->Invoke("other", 0.05f, [&] { ++other; });
    EXPECT_TRUE(r->IsInvoking("once"));
    r->CancelInvoke("other");
    EXPECT_FALSE(r->IsInvoking("other"));
    Frames(2);
    EXPECT_EQ(once, 0);
    Frames(1);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(other, 0);
    EXPECT_FALSE(r->IsInvoking());
    r->InvokeRepeating("a", 0, 1, [] {});
    r->InvokeRepeating("b", 0, 1, [] {});
    r->CancelInvoke();
    EXPECT_FALSE(r->IsInvoking());
}

TEST_F(Timers, LongFrameCatchesUpEveryInterval) {
    Journal j;
    auto r = MakeRecorder(j, "r");
    int ticks = 0;
    r->InvokeRepeating("t", 1.0f, 1.0f, [&] { ++ticks; });
    // One step passes the due times 1, 2 and 3 s, and each gets its own call; the next is due at 4
    // s.
    Engine::Step(3.5);
    EXPECT_EQ(ticks, 3);
}

TEST_F(Timers, KeepRunningWhileInactiveAndEndWithTheBehaviour) {
    Journal j;
    auto r = MakeRecorder(j, "r");
    int ticks = 0;
    r->InvokeRepeating("t", 0.0f, 0.02f, [&] { ++ticks; });
    // Neither deactivating the object nor disabling the behaviour pauses its timers; destroying
    // the object does end them.
    r->GetGameObject().SetActive(false);
    r->SetEnabled(false);
    Frames(3);
    EXPECT_EQ(ticks, 4) << "due at 0 and 0.02 in the first frame, then one a frame";
    Object::Destroy(&r->GetGameObject());
    Frames(3);
    EXPECT_EQ(ticks, 4);
}

TEST_F(Timers, FollowGameTimeScale) {
    Journal j;
    auto r = MakeRecorder(j, "r");
    bool fired = false;
    r->Invoke("t", 0.1f, [&] { fired = true; });
    Time::SetTimeScale(0.0f);
    Frames(10);
    EXPECT_FALSE(fired);
    Time::SetTimeScale(1.0f);
    // Five frames add exactly the 0.1 s delay, so a timer due at the very end of a frame must
    // still run in it.
    Frames(5);
    EXPECT_TRUE(fired);
}

TEST_F(Timers, CallbackMayStartAndCancelTimers) {
    Journal j;
    auto r = MakeRecorder(j, "r");
    Journal order;
    r->InvokeRepeating("self", 0, 0.02f, [&] {
        order.push_back("self");
        // The callback goes on using its captures after cancelling its own timer, so the running
        // callable must survive the cancel.
        r->CancelInvoke("self");
        r->Invoke("next", 0, [&] { order.push_back("next"); });
    });
    Frames(3);
    EXPECT_EQ(order, (Journal{"self", "next"})) << "a delay-0 timer started in step 6 runs in the same pass";
}

}  // namespace enginetest
