/*
 * Drives the feedback form through its own handlers and checks what reaches a local HTTP server,
 * what the form shows and what it logs. A run goes from OpenEvaluate through a star click, which
 * reveals the comment and the send button, to OnSumbitEvent, which posts to mPostUrl. Frames then
 * carry the form to its outcome text and, some time later, to closing. The URL therefore has to be
 * set before sending. The language override and the form post are static state shared between
 * tests, so the fixture sets the one and resets the other.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "engine/platform/http_form_post.h"
#include "framework/caption.h"
#include "hud/ui_evaluate.h"
#include "tests/engine/test_http_server.h"
#include "tests/hud/hud_fixture.h"

namespace hudtest {

namespace {

using engine::Ref;
using enginetest::TestHttpServer;
using hud::UIEvaluate;
using hud::UIEvaluateItem;

// Assembles the form with five stars, a comment field and a send button, and offers waits that
// advance frames until the form reaches a given state.
class EvaluateTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        engine::Device::SetLanguageOverride(engine::DeviceLanguage::English);
        Ref<engine::GameObject> go = Obj("Evaluate");
        mForm = go->AddComponent<UIEvaluate>();
        for (int i = 0; i < 5; ++i) {
            // The object's name is data: the form reads the star's number from it, counting from
            // "0". Star "0" is posted as rate=1.
            Ref<engine::GameObject> starObject = Obj(std::to_string(i), go);
            Ref<UIEvaluateItem> star = starObject->AddComponent<UIEvaluateItem>();
            star->mValue = Sprite("Value", starObject);
            mForm->mEvaluateItemArray.push_back(star);
        }
        mForm->mComment = Obj("EvaluateComment", go);
        mForm->mInput = Obj("EvaluateInput", mForm->mComment)->AddComponent<engine::UIInput>();
        mForm->mOK = Obj("EvaluateOK", go);
        // Starts closed, so that each test goes through OpenEvaluate and its resetting of the
        // form.
        go->SetActive(false);
    }
    void TearDown() override {
        // Ends a request that is still running before the base takes the fixture's objects down.
        engine::HttpFormPost::Reset();
        HudTest::TearDown();
    }

    // Takes the position from 0, so Click(3) is the fourth star.
    void Click(int star) { mForm->mEvaluateItemArray[static_cast<size_t>(star)]->OnClickEvent(); }
    std::vector<bool> Filled() const {
        std::vector<bool> out;
        for (const auto& star : mForm->mEvaluateItemArray) out.push_back(star->IsFilled());
        return out;
    }
    // Frames until `done`, bounded in real time: the post goes over a real socket.
    bool FramesUntil(const std::function<bool()>& done) {
        // Frames advance the game's clock, while the socket needs real time. The limit is
        // therefore measured on the steady clock, and each turn sleeps a millisecond to let the
        // transfer proceed.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool FramesUntilClosed() {
        return FramesUntil([&] { return !mForm->IsOpen(); });
    }
    // Until the form tells how the post went; it then stays open, saying
    // so, for its two seconds, and closes.
    bool FramesUntilOutcome() {
        // On a timeout it returns false and leaves the failure to the caller's ASSERT_TRUE, which
        // can end the test where a helper cannot.
        if (!FramesUntil([&] { return !mForm->Outcome().empty(); })) return false;
        EXPECT_TRUE(mForm->IsOpen());
        EXPECT_FALSE(mForm->IsSubmitShown());
        EXPECT_FALSE(mForm->mComment->ActiveSelf());
        // Stops two frames short of the full time, so the form must still be open. With a step of
        // 1/64 s, two seconds would be 128 frames and 126 would run. The caller then waits for the
        // closing itself.
        Frames(static_cast<int>(UIEvaluate::kOutcomeSeconds / kDt) - 2);
        EXPECT_TRUE(mForm->IsOpen()) << "shown for its whole time";
        return true;
    }

    // The form's own log lines.
    static std::vector<std::string> FormLines(engine::Log::Capture& log) {
        std::vector<std::string> out;
        for (const engine::LogLine& l : log.Sink().Lines()) {
            // Filtering by tag keeps lines from other parts, such as the transport, out of the
            // exact comparisons.
            if (l.tag == "UIEvaluate") out.push_back(l.message);
        }
        return out;
    }

    Ref<UIEvaluate> mForm;
};

TEST_F(EvaluateTest, StarsFillUpToTheClickedOneAndTheFormPostsItsFieldsInOrder) {
    TestHttpServer server(TestHttpServer::Mode::Reply, 200, "thanks\nagain");
    mForm->mPostUrl = server.Url("/feedback/feedback.php");
    engine::Log::Capture log;
    // Changed after SetUp chose English. The body must say French, so the form may not keep a
    // language it read when it was created.
    engine::Device::SetLanguageOverride(engine::DeviceLanguage::French);

    mForm->OpenEvaluate();
    EXPECT_FALSE(mForm->mComment->ActiveSelf());
    EXPECT_FALSE(mForm->IsSubmitShown());
    Click(4);
    // A lower star after a higher one must empty the stars above it: five filled become two, and
    // the rate sent is 2.
    Click(1);
    EXPECT_EQ(Filled(), (std::vector<bool>{true, true, false, false, false}));
    EXPECT_TRUE(mForm->mComment->ActiveSelf());
    EXPECT_TRUE(mForm->IsSubmitShown());

    // Covers each kind of form encoding: a space becomes +, & becomes %26, è its two UTF-8 bytes
    // and the rocket its four.
    mForm->mInput->SetValue("nice & fast, très bien 🚀");
    mForm->OnSumbitEvent();
    ASSERT_TRUE(FramesUntilOutcome());
    EXPECT_TRUE(mForm->ShowsThanks());
    EXPECT_EQ(mForm->Outcome(), framework::Caption(VkGame::KEY_EVALUATE_THANKS));
    ASSERT_TRUE(FramesUntilClosed());
    EXPECT_FALSE(mForm->ShowsThanks());
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/feedback/feedback.php");
    EXPECT_EQ(seen[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].body,
              "rate=2&lang=French&comment=nice+%26+fast%2C+tr%C3%A8s+bien+%F0%9F%9A%80");
    EXPECT_EQ(log.Count("thanks\\nagain"), 1u) << "the answer is logged, on one line";
}

// A build that was given no endpoint, as every build is by default.
TEST_F(EvaluateTest, WithoutAnEndpointSendIsRefusedOnTheFormAndNothingIsSent) {
    mForm->mPostUrl = "";
    engine::Log::Capture log;
    mForm->OpenEvaluate();
    Click(3);
    EXPECT_TRUE(mForm->IsSubmitShown()) << "the form opens and rates all the same";
    mForm->OnSumbitEvent();
    // The refusal is on the form at once, before any frame has run.
    EXPECT_EQ(mForm->Outcome(), framework::Caption(VkGame::KEY_EVALUATE_NOT_SET_UP));
    EXPECT_FALSE(mForm->ShowsThanks());
    ASSERT_TRUE(FramesUntilOutcome());
    ASSERT_TRUE(FramesUntilClosed());
    EXPECT_EQ(FormLines(log), std::vector<std::string>{"feedback is not set up"})
        << "no answer and no error: nothing was posted";
}

// The answer is the peer's: a megabyte of it, with terminal escapes,
// becomes one short line.
TEST_F(EvaluateTest, ALongAnswerIsLoggedCutShort) {
    // Five bytes of control sequence and a million x make 1000005 bytes. The log keeps 300 of
    // them, the 5 and 295 x, which leaves 999705. The cut counts bytes as received, before an
    // escape such as \x1b is written out as four characters.
    TestHttpServer server(TestHttpServer::Mode::Reply, 200, "\x1b[2J\a" + std::string(1000000, 'x'));
    mForm->mPostUrl = server.Url("/feedback/feedback.php");
    engine::Log::Capture log;
    mForm->OpenEvaluate();
    Click(0);
    mForm->OnSumbitEvent();
    ASSERT_TRUE(FramesUntilClosed());
    EXPECT_EQ(FormLines(log),
              std::vector<std::string>{"\\x1b[2J\\x07" + std::string(295, 'x') + "… (999705 more bytes)"});
}

TEST_F(EvaluateTest, FirstStarAndNoCommentPostRateOneAndAnEmptyComment) {
    TestHttpServer server(TestHttpServer::Mode::Reply);
    mForm->mPostUrl = server.Url("/feedback/feedback.php");
    mForm->OpenEvaluate();
    Click(0);
    mForm->OnSumbitEvent();
    ASSERT_TRUE(FramesUntilClosed());
    ASSERT_EQ(server.Requests().size(), 1u);
    // The comment field is sent even when it is empty, so the server gets the same three fields
    // each time.
    EXPECT_EQ(server.Requests()[0].body, "rate=1&lang=English&comment=");
}

TEST_F(EvaluateTest, ReopeningStartsAfreshAndTakesEachClickOnce) {
    mForm->OpenEvaluate();
    Click(3);
    mForm->mInput->SetValue("old");
    mForm->OnCancel();
    EXPECT_FALSE(mForm->IsOpen());

    mForm->OpenEvaluate();
    // Reopening clears the stars and the text but not mStarCnt. The handler count of 1 checked
    // below matters because a second subscription on reopening would handle each click twice.
    EXPECT_EQ(Filled(), std::vector<bool>(5, false));
    EXPECT_EQ(mForm->mInput->Value(), "");
    EXPECT_FALSE(mForm->IsSubmitShown());
    EXPECT_EQ(mForm->mStarCnt, 3) << "kept, but hidden until a star is chosen again";
    for (const auto& star : mForm->mEvaluateItemArray)
        EXPECT_EQ(star->onClickStarEvent.Count(), 1u);
}

TEST_F(EvaluateTest, AStarNamedWithoutANumberIsLoggedAndChangesNothing) {
    engine::Log::Capture log;
    mForm->OpenEvaluate();
    Click(2);
    // Renamed after the form was opened, so the name must be read at the click. The bad star
    // leaves the earlier choice of 2 and its three filled stars in place.
    mForm->mEvaluateItemArray[4]->GetGameObject().SetName("star");
    Click(4);
    EXPECT_TRUE(log.Contains("Invalid star name|star"));
    EXPECT_EQ(mForm->mStarCnt, 2);
    EXPECT_EQ(Filled(), (std::vector<bool>{true, true, true, false, false}));
}

TEST_F(EvaluateTest, AnEndpointThatIsDownIsLoggedAndClosesTheForm) {
    const enginetest::RefusingEndpoint down;
    mForm->mPostUrl = down.Url("/feedback/feedback.php");
    engine::Log::Capture log;
    mForm->OpenEvaluate();
    Click(0);
    mForm->OnSumbitEvent();
    ASSERT_TRUE(FramesUntilOutcome());
    EXPECT_FALSE(mForm->ShowsThanks());
    // The outcome carries the transport's own error, where a successful post would show thanks.
    EXPECT_NE(mForm->Outcome().find("refused"), std::string::npos) << "the error, on the form: " << mForm->Outcome();
    ASSERT_TRUE(FramesUntilClosed());
    EXPECT_TRUE(log.Contains("refused")) << "the transport's error text";
}

TEST_F(EvaluateTest, CancellingWhileTheAnswerIsPendingLogsNothingLater) {
    TestHttpServer silent(TestHttpServer::Mode::Silent);
    mForm->mPostUrl = silent.Url("/feedback/feedback.php");
    mForm->OpenEvaluate();
    Click(0);
    mForm->OnSumbitEvent();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // No frames run in this wait, so the request must leave without their help. Cancelling before
    // it reached the server would not test a pending answer.
    while (silent.Requests().empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(silent.Requests().size(), 1u);
    mForm->OnCancel();
    engine::Log::Capture log;
    engine::HttpFormPost::Reset();  // the request ends ("Cancelled") after the wait was given up
    // Gives a leftover handler a few frames in which to log the cancelled request, which it must
    // not do.
    Frames(3);
    EXPECT_FALSE(log.Contains("Cancelled"));
    EXPECT_FALSE(mForm->IsOpen());
}

}  // namespace

}  // namespace hudtest
