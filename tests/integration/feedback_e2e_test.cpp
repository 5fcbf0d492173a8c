// The feedback form end to end: the headless client posts it, from the
// login screen and from the result panel, to an HTTP server in the test.

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "tests/engine/test_http_server.h"

namespace integrationtest {
namespace {

using enginetest::TestHttpServer;

// Each test runs clients to their end, then judges them by what the HTTP endpoint received, the
// trace and the logs. Trace lines come every 5 frames of 0.02 s, so about 0.1 s apart, and a form
// state has to last longer than that to be sure of being seen.
class FeedbackE2E : public E2ETest {
protected:
    // The `feedback` member of every trace line, in order.
    std::vector<Json> FeedbackStates(const std::string& name) const {
        // A line without the member yields null and is kept, so the first and last entries stand
        // for the first and last trace lines.
        std::vector<Json> out;
        for (const Json& line : Trace(name)) out.push_back(line.value("feedback", Json()));
        return out;
    }
    // Compares whole objects: a state matches only if all five members that Form() builds are
    // equal, the message text included.
    static bool Seen(const std::vector<Json>& states, const Json& state) {
        return std::find(states.begin(), states.end(), state) != states.end();
    }
    static Json Form(bool open, int filled, bool ok, bool thanks = false, const std::string& message = "") {
        return Json{{"open", open}, {"filled", filled}, {"ok", ok}, {"thanks", thanks}, {"message", message}};
    }
    // The rating controls are named from 0, so clicking "3" fills four and posts rate=4. The gaps
    // between commands leave trace lines with the form open and empty (0.2 to 0.5 s) and with it
    // rated (0.5 to 0.9 s).
    static constexpr const char* kRateFour =
        "at 0.2 click FeedbackButton\n"
        "at 0.5 click 3\n"
        "at 0.7 type EvaluateInput Tanks & more: très bien, 素晴らしい 🎉\n"
        "at 0.9 click EvaluateOK\n";
};

TEST_F(FeedbackE2E, TheLoginScreensFormPostsTheThreeFieldsAndADownEndpointClosesItToo) {
    TestHttpServer endpoint(TestHttpServer::Mode::Reply, 200, "received");
    const enginetest::RefusingEndpoint down;
    const std::string downUrl = down.Url("/feedback/feedback.php");
    const std::string script = kRateFour;
    // No game server: the login screen needs none.
    StartClient("posts", 1, 4.0, script, 5, {},
                {"--feedback-url", endpoint.Url("/feedback/feedback.php"), "--language", "German"});
    StartClient("down", 1, 4.0, script, 5, {}, {"--feedback-url", downUrl});
    WaitClients(std::chrono::seconds(60));

    const auto requests = endpoint.Requests();
    // Exactly one: a repeated post would fail here, and the index below relies on there being an
    // entry.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/feedback/feedback.php");
    EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
    // Form encoding of the typed text: spaces become "+", and "&" becomes %26, or it would end the
    // comment field early. Other characters go out as their UTF-8 bytes, so "è" is %C3%A8.
    EXPECT_EQ(requests[0].body,
              "rate=4&lang=German&comment=Tanks+%26+more%3A+tr%C3%A8s+bien%2C+"
              "%E7%B4%A0%E6%99%B4%E3%82%89%E3%81%97%E3%81%84+%F0%9F%8E%89");

    for (const std::string name : {"posts", "down"}) {
        SCOPED_TRACE(name);
        const std::vector<Json> states = FeedbackStates(name);
        ASSERT_FALSE(states.empty());
        // Null in the boot scene's frame, then the login screen's form, hidden.
        const auto first =
            std::find_if(states.begin(), states.end(), [](const Json& s) { return !s.is_null(); });
        ASSERT_NE(first, states.end());
        EXPECT_EQ(*first, Form(false, 0, false));
        EXPECT_TRUE(Seen(states, Form(true, 0, false)));
        // The ok flag is true only between the rating and the send: it is false at zero filled and
        // false again once the answer's message shows.
        EXPECT_TRUE(Seen(states, Form(true, 4, true)));
        EXPECT_EQ(states.back().value("open", true), false) << "closed after the answer";
    }
    EXPECT_EQ(CountOf(Log("posts"), "received"), 1u) << "the answer is logged";
    // The thanks follow --language German; the other client is given no language and reports its
    // failure in English.
    EXPECT_TRUE(Seen(FeedbackStates("posts"), Form(true, 4, false, true, "Danke für dein Feedback!")));
    EXPECT_EQ(CountOf(Log("down"), "Connection refused"), 1u) << Tail(Path("down.log"));
    EXPECT_TRUE(Seen(FeedbackStates("down"),
                     Form(true, 4, false, false, "Your feedback could not be sent: Connection refused")));
}

// As ./tankbattle play runs them: the development server takes the post.
TEST_F(FeedbackE2E, TheDevelopmentServersEndpointTakesThePostAndTheFormThanksThePlayer) {
    ASSERT_NE(StartServer({"--bots", "0", "--feedback-port", "0"}), 0);
    std::smatch m;
    // The match results point into this string, so it has to outlive m. It is read once, so the
    // feedback line must already be out when StartServer returns.
    const std::string out = ServerLog();
    ASSERT_TRUE(std::regex_search(out, m, std::regex("\nfeedback on (http://127\\.0\\.0\\.1:[0-9]+/feedback/feedback\\.php)\n")))
        << out;
    StartClient("player", 1, 4.0, kRateFour, 5, {}, {"--feedback-url", m[1].str()});
    WaitClients(std::chrono::seconds(60));
    StopServer();
    // The size counts UTF-8 bytes, not characters: the 32 characters typed take 46, with 2 for
    // "è", 3 for each Japanese character and 4 for the emoji.
    EXPECT_EQ(CountOf(ServerLog(), "feedback: rate=4 lang=English comment=46 bytes"), 1u) << ServerLog();
    EXPECT_EQ(CountOf(ServerLog(), "très"), 0u) << "the comment stays the player's";
    const std::vector<Json> states = FeedbackStates("player");
    EXPECT_TRUE(Seen(states, Form(true, 4, false, true, "Thank you for your feedback!")));
    // Closing clears the flags and the message but keeps the four filled.
    EXPECT_EQ(states.back(), Form(false, 4, false));
}

// A build as it comes, given no endpoint: the form says so and nothing goes out.
TEST_F(FeedbackE2E, WithoutAnEndpointTheFormSaysFeedbackIsNotSetUp) {
    StartClient("unset", 1, 4.0, kRateFour, 5);
    WaitClients(std::chrono::seconds(60));
    EXPECT_TRUE(Seen(FeedbackStates("unset"), Form(true, 4, false, false, "Feedback is not set up in this build.")));
    EXPECT_EQ(FeedbackStates("unset").back(), Form(false, 4, false));
    const std::string log = Log("unset");
    EXPECT_EQ(CountOf(log, "[UIEvaluate] feedback is not set up"), 1u) << log;
    EXPECT_EQ(CountOf(log, "[UIEvaluate]"), 1u) << "no answer and no error: nothing was posted";
}

TEST_F(FeedbackE2E, TheResultPanelsFormPostsAfterTheMatch) {
    TestHttpServer endpoint(TestHttpServer::Mode::Reply, 200, "received");
    // Joining at 0.4 s, a 2 s match is over well before the script clicks in the result panel at
    // 5.0 s.
    const int port = StartServer({"--bots", "1", "--seed", "5", "--match-seconds", "2"});
    ASSERT_NE(port, 0);
    const std::string script = std::string(kJoin) +
                               "at 5.0 click ResultFeedbackButton\n"
                               "at 5.3 click 0\n"
                               "at 5.5 click EvaluateOK\n";
    StartClient("result", port, 9.0, script, 5, {},
                {"--feedback-url", endpoint.Url("/feedback/feedback.php")});
    WaitClients(std::chrono::seconds(60));
    StopServer();

    const auto requests = endpoint.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Control "0" is a rating of 1, and a comment left untyped is still sent, as an empty field.
    EXPECT_EQ(requests[0].body, "rate=1&lang=English&comment=");

    bool formOverResult = false;
    for (const Json& line : Trace("result")) {
        const Json& hudLine = line.value("hud", Json());
        // The HUD is null outside the battle, and value() throws on anything but an object, so the
        // type is checked first. Both conditions must hold on one line, which can happen only
        // between the rating at 5.3 s and the send at 5.5 s.
        if (hudLine.is_object() && !hudLine.value("result", Json()).is_null() &&
            line.value("feedback", Json()) == Form(true, 1, true)) {
            formOverResult = true;
        }
    }
    EXPECT_TRUE(formOverResult) << "the battle screen's form, opened over the result panel";
    EXPECT_EQ(FeedbackStates("result").back().value("open", true), false);
}

}  // namespace
}  // namespace integrationtest
