/*
 * Checks the host facade against a bridge that answers from JSON text, and runs the demo program
 * built on both. A test first installs its script, then makes requests through Ext, whose
 * callbacks add strings to a local list. Nothing is delivered until
 * engine::MainThread::RunPending() runs, so the list is compared only after that call. Other tests
 * feed in malformed scripts and read the error text, or search the captured log and the demo's
 * output for secrets.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "hostext/host_secrets.h"
#include "hostext/lumo_game_ext.h"
#include "hostext/scripted_host_bridge.h"
#include "hostext_fixture.h"

namespace hostexttest {

using namespace hostext;

namespace {

using Ext = LumoGameExt;

class HostBridgeTest : public hostexttest::HostExtTest {
protected:
    // Parses the script and installs it as the bridge behind Ext, so it has to run before the
    // test's requests. Ownership goes to the plugin; the returned reference is only for looking at
    // the bridge, and is good only while the installed bridge lives.
    ScriptedHostBridge& Script(const std::string& text) {
        std::string error;
        auto bridge = ScriptedHostBridge::FromText(text, error);
        EXPECT_TRUE(bridge) << error;
        // EXPECT_TRUE records the failure but does not stop, and a function that returns a value
        // cannot use ASSERT. An empty script therefore steps in, so that the dereference below has
        // an object.
        if (!bridge) bridge = ScriptedHostBridge::FromText("{}", error);
        // Taken before the move, because the local pointer no longer holds the bridge afterwards.
        auto& ref = *bridge;
        LumoGameExtPlugin::Install(std::move(bridge));
        return ref;
    }
};

constexpr const char* kToken = "tok-3f9a1c";

}  // namespace

TEST_F(HostBridgeTest, AnswersArriveWithTheNextFrameNotInsideTheRequest) {
    auto& bridge = Script(R"({
        "values": {"getRoomId": "10001", "getUserLevel": 12},
        "answers": {
            "getUserInfo": {"userNick": "Mia", "userLevel": 12},
            "getToken": "bare-text",
            "sendGift": 2,
            "commonOperate": {"controlPanelShow": {"code": 1, "text": {"status": 1, "msg": "ok"}}}
        }})");
    // The plain getters return at once from "values"; they have no callback and need no
    // RunPending.
    EXPECT_EQ(Ext::GetRoomId(), "10001");
    EXPECT_EQ(Ext::GetUserLevel(), 12);
    EXPECT_EQ(Ext::GetExtPType(), "mock");  // not in the file: the stub's value

    std::vector<std::string> heard;
    Ext::GetUserInfo([&](bool ok, const std::optional<UserInfo>& u) {
        heard.push_back("user " + std::to_string(ok) + " " + (u ? u->userNick : "-"));
    });
    Ext::GetToken([&](const std::string& t) { heard.push_back("token " + t); });
    // The canned code 2 reaches the callback as false, which gives "gift 0" in the list below.
    Ext::SendGift(1, 1, false, "", [&](bool ok) { heard.push_back("gift " + std::to_string(ok)); });
    // The answer is looked up one level deeper, under commonOperate by the operation's name, and
    // r.msg comes from the "msg" inside its "text".
    Ext::ControlPanelShow(ControlPanelExtTypes::AppPopup, true,
                          [&](const ControlResponse& r) { heard.push_back("show " + r.msg); });
    // The capture has to start before the two unanswered requests, since the log lines checked
    // below name them.
    engine::Log::Capture log;
    Ext::GetHostInfo([&](const HostInfo&) { heard.push_back("host"); });
    Ext::ControlPanelLoad(ControlPanelLoadExtTypes::AppPopup, true,
                          [&](const ControlResponse&) { heard.push_back("load"); });
    // The callbacks must not run inside the request: a caller may still be in the middle of its
    // own work when it asks.
    EXPECT_TRUE(heard.empty());

    engine::MainThread::RunPending();
    // The answers come in the order of the requests, whatever their order in the script.
    EXPECT_EQ(heard,
              (std::vector<std::string>{"user 1 Mia", "token bare-text", "gift 0", "show ok"}));
    // Requests without a canned answer are never answered, as with the stub.
    EXPECT_TRUE(log.Contains("No canned answer|getHostInfo"));
    EXPECT_TRUE(log.Contains("No canned answer|controlPanelLoad"));
    // Only getHostInfo and controlPanelLoad are left; the four answered requests no longer count
    // as pending.
    EXPECT_EQ(Ext::PendingCount(), 2u);
    // The bridge records the synchronous getters too, so the first call of the test is GetRoomId
    // and not a request.
    EXPECT_EQ(bridge.Calls().front(), "getRoomId");
}

TEST_F(HostBridgeTest, ItemsAndEventsFollowTheSubscriptions) {
    Script(R"({
        "items": {"best": "42"},
        "events": {
            "observerOn": {"match": ["start", {"round": 1}]},
            "onMessage": {"notice": ["hi"]},
            "onLayoutChange": [{"screenWidth": 800, "screenHeight": 600, "isLandscape": true}],
            "onBarrageChange": [{"sendNick": "V", "content": "gg"}]
        }})");
    std::vector<std::string> heard;
    // Joins the found flag and the value without a space: "item 142" is found = 1 with the value
    // 42, and "item 0" is a miss with an empty value.
    auto item = [&](bool found, const std::string& v) {
        heard.push_back("item " + std::to_string(found) + v);
    };
    // Each read reflects the changes made before it and none made later. This one still reports
    // 42, although "best" is removed before any callback runs, while the last read misses.
    Ext::GetItem("best", item);
    Ext::SetItem("new", "1");
    Ext::GetItem("new", item);
    Ext::RemoveItem("best");
    Ext::GetItem("best", item);
    // Subscribing brings the topic's scripted events first, in list order, and the emitted one
    // after them. An event that is an object rather than a string arrives as compact JSON text.
    Ext::ObserverOn("match", [&](const std::string& e) { heard.push_back("match " + e); });
    Ext::ObserverEmit("match", "emitted");
    Ext::OnMessage("notice", [&](const std::string& e) { heard.push_back("notice " + e); });
    Ext::OnLayoutChange([&](int w, int h, bool l) {
        // The landscape flag follows the height directly, so 800 by 600 in landscape reads
        // "800x6001".
        heard.push_back("layout " + std::to_string(w) + "x" + std::to_string(h) +
                        std::to_string(l));
    });
    Ext::OnBarrageChange(
        [&](const BarrageInfo& b) { heard.push_back("chat " + b.sendNick + b.content); }, "", "", 0,
        0);
    engine::MainThread::RunPending();
    EXPECT_EQ(heard, (std::vector<std::string>{"item 142", "item 11", "item 0", "match start",
                                               R"(match {"round":1})", "match emitted", "notice hi",
                                               "layout 800x6001", "chat Vgg"}));

    // The list is emptied so that anything found in it afterwards must have come through the
    // removed subscription.
    heard.clear();
    Ext::ObserverOff("match");
    Ext::ObserverEmit("match", "after");
    engine::MainThread::RunPending();
    EXPECT_TRUE(heard.empty());
}

TEST_F(HostBridgeTest, BadAnswersFilesAreRefusedWithAReasonThatQuotesNothing) {
    struct Case {
        std::string text;
        const char* reason;
    };
    // SECRET stands where a careless message would quote the input. Some cases sit just past a
    // limit: 4294967296 is 2^32, which would become 0 if cut to 32 bits, 100 brackets exceed the
    // 64 levels, and 5 << 20 is 5242880 bytes against the 4194304 allowed.
    const Case cases[] = {
        {R"({"answers": {"getToken": "SECRET")", "not valid JSON"},
        {R"(["SECRET"])", "one JSON object"},
        {R"({"values": {"getUserLevel": 1e999}, "x": "SECRET"})", "not valid JSON"},
        {R"({"values": {"getUserLevel": "SECRET"}})",
         "values.getUserLevel must be a 32-bit integer"},
        {R"({"values": {"getRoomId": 5}})", "values.getRoomId must be a string"},
        {R"({"values": {"getRoomID": "SECRET"}})", "values.getRoomID is not a getter"},
        {R"({"answers": {"sendGift": "SECRET"}})",
         "answers.sendGift must be a 32-bit integer code"},
        {R"({"answers": {"sendGift": 4294967296}})",
         "answers.sendGift must be a 32-bit integer code"},
        {R"({"answers": {"getTokens": "SECRET"}})", "answers.getTokens is not a request"},
        {R"({"answers": {"commonOperate": {"controlEntrance": {"text": "SECRET"}}}})",
         "answers.commonOperate.controlEntrance must be"},
        {R"({"answers": {"getItem": "SECRET"}})", "getItem answers from \"items\""},
        {R"({"items": {"k": 1}})", "items.k must be a string"},
        {R"({"events": {"observerOn": {"t": "SECRET"}}})", "events.observerOn.t must be a list"},
        {R"({"events": {"onLayoutChange": {}}})", "events.onLayoutChange must be a list"},
        {R"({"event": {}})", "\"event\" is not a part"},
        {R"({"answers": {"getLiveInfo": )" + std::string(100, '[') + std::string(100, ']') + "}}",
         "nested deeper than 64 levels"},
        {R"({"answers": {"getToken": "SECRET)" + std::string(5 << 20, 'x') + R"("}})", "over 4194304"},
    };
    for (const auto& c : cases) {
        // The last case is over 5 MB, so a failure shows only the first 80 characters of the text.
        SCOPED_TRACE(c.text.substr(0, 80));
        // A fresh string for each case, so that a reason left by the previous one cannot satisfy
        // the search.
        std::string error;
        EXPECT_FALSE(ScriptedHostBridge::FromText(c.text, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find("SECRET"), std::string::npos) << error;
        // The number that overflows a double is input as well, so it must not be quoted either.
        EXPECT_EQ(error.find("1e999"), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(ScriptedHostBridge::FromFile("/nonexistent/answers.json", error));
    // The path may appear in the message, since it comes from the caller and not from the file's
    // contents.
    EXPECT_NE(error.find("cannot read /nonexistent/answers.json"), std::string::npos);
}

// The token is answered as the host gives it, inside login records and inside
// answers that do not decode; none of it may reach the log.
TEST_F(HostBridgeTest, ATokenNeverReachesTheLog) {
    const std::string t = kToken;
    // Four of these answers do not decode: uid is text, getUserInfo holds a JSON object cut off in
    // the middle, liveCount is far beyond any integer type, and the message reply's text is not an
    // object. Each carries the token, so a log line that quoted the bad answer would give it away.
    Script(R"({"answers": {
        "getToken": ")" +
           t + R"(",
        "getTid": {"lUid": 1, "sToken": ")" +
           t + R"(", "sCookie": "c=)" + t + R"(", "sGuid": ")" + t + R"("},
        "getMoreUserInfo": {"rvzToken": ")" +
           t + R"(", "uid": ")" + t + R"("},
        "getUserInfo": "{\"userNick\": \")" +
           t + R"(",
        "getLiveInfo": {"roomTitle": ")" +
           t + R"(", "liveCount": 1e99},
        "commonOperate": {"sendUserMessage": {"code": 1, "text": ")" +
           t + R"("}}
    }})");
    engine::Log::Capture log;
    std::vector<std::string> shown;
    // The callback gets the real token, since the game needs it; only the text made for showing is
    // masked.
    Ext::GetToken([&](const std::string& token) {
        EXPECT_EQ(token, t);
        shown.push_back(MaskSecret(token));
    });
    Ext::GetTid([&](const TidResp& tid) {
        EXPECT_EQ(tid.sToken, t);
        shown.push_back(ShowRecord(tid));
    });
    Ext::GetMoreUserInfo([&](bool ok, const std::optional<AdvanceUserInfo>&) { EXPECT_FALSE(ok); });
    Ext::GetUserInfo([&](bool ok, const std::optional<UserInfo>&) { EXPECT_FALSE(ok); });
    // One bad field voids the whole record: roomTitle is a valid string here, yet it comes back
    // empty because liveCount does not fit.
    Ext::GetLiveInfo([&](const LiveInfo& live) { EXPECT_EQ(live.roomTitle, ""); });
    // The token is also the message being sent, so the outgoing request is covered along with the
    // reply.
    Ext::SendMessageToCurrentRoom(t, [&](const SendMessageResponse& r) { EXPECT_EQ(r.res, 0); });
    Ext::LogInfo("asked for the token");
    engine::MainThread::RunPending();

    // Proves that both callbacks ran, and guards the indexing below.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "<masked>");
    // The cookie is masked whole, although the token is only a part of it. Fields that the answer
    // left out show their empty or zero defaults.
    EXPECT_EQ(
        shown[1],
        R"({"lUid":1,"sGuid":"<masked>","sToken":"<masked>","sLumoUA":"","sCookie":"<masked>","iTokenType":0,)"
        R"("sDeviceInfo":""})");
    // Without this the search for the token could pass simply because nothing was logged.
    EXPECT_GE(log.Sink().Lines().size(), 5u);  // the four misfits and the info line
    EXPECT_EQ(log.Count(t), 0u);
    // A tag is text too, so each line's tag is searched separately.
    for (const auto& line : log.Sink().Lines()) EXPECT_EQ(line.tag.find(t), std::string::npos);
}

// The demo runs the facade end to end on the shipped example: every
// operation answers once, and nothing secret is printed or logged.
TEST(HostBridgeDemo, RunsEveryOperationOnTheExampleAndShowsNoSecret) {
    // Standard error is merged into the pipe, so that a secret printed there is caught as well.
    const std::string command = std::string(TB_HOSTDEMO_PATH) + " " + TB_HOSTDEMO_EXAMPLE + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    // Called after the output was read to its end, as a child blocked on a full pipe would never
    // exit. The result is a wait status, so WIFEXITED must hold before WEXITSTATUS means anything.
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;

    // Pieces of the output, each looked for on its own, so their order is not checked. Entries
    // that end at the arrow only require that the operation answered.
    const char* answered[] = {"GetExtInfo -> ",
                              "GetMoreUserInfo -> true ",
                              "GetUserInfo -> true ",
                              "GetViewerLatencyMode -> ",
                              "GetStreamerInfo -> ",
                              "GetGiftConfig -> 2 gifts",
                              "GetHostInfo -> ",
                              "GetLiveRoomBarrageFeatureInfo -> ",
                              "GetLiveRoomEffectFeatureInfo -> ",
                              "GetLiveRoomPlayerFeatureInfo -> ",
                              "GetLiveRoomUIFeatureInfo -> ",
                              "GetLiveRoomStreamFeatureInfo -> ",
                              "GetLiveRoomOrientationFeatureInfo -> ",
                              "GetToken -> \"<masked>\"",
                              "GetLiveInfo -> ",
                              "GetSubscriberSummary -> ",
                              "GetInitialParam -> ",
                              "GetTid -> ",
                              "CurrentChannelInfo -> ",
                              "SetViewerLatencyMode -> true",
                              "SetLiveRoomOrientationFeature -> false",
                              "AdvancedSendGift -> false",
                              "ShowLogin -> true",
                              "ControlEntrance -> {\"status\":1",
                              "ControlPanelShow -> {\"status\":0,\"msg\":\"\"}",
                              "SendMessageToCurrentRoom -> {\"message\":\"sent\"",
                              "SendMessageToTargetRoom -> {\"message\":\"\",\"res\":0}",
                              "GetItem -> true \"won\"",
                              "ObserverOn(match) again -> false",
                              "ObserverOn(match) event -> hello from the demo",
                              "OnMessage(notice) event -> ",
                              "OnLayoutChange event -> 1920 x 1080, landscape true",
                              "OnBarrageChange event -> ",
                              "2 handlers still waiting"};
    for (const char* line : answered)
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(out.find("not-real"), std::string::npos) << out;
    // The masked field must be present, which shows that the login record was printed and not just
    // left out.
    EXPECT_NE(out.find("\"sToken\":\"<masked>\""), std::string::npos);
}

TEST(HostBridgeDemo, RefusesAMissingOrBadFileWithAClearMessage) {
    const std::string command = std::string(TB_HOSTDEMO_PATH) + " /nonexistent.json 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[1024];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    // The shell behind popen also returns a nonzero code when it cannot start the program, so the
    // file name in the message is what shows that the demo itself refused.
    EXPECT_NE(out.find("nonexistent.json"), std::string::npos) << out;
}

}  // namespace hostexttest
