/*
 * Tests the static LumoGameExt calls against a recording bridge that the fixture supplies. A test
 * issues an operation, takes the recorded call with Last(), and plays the host by invoking that
 * call's text, code or codeAndText callback with a request id and an answer. The tests then look
 * at what the caller's handler received, how many requests are still pending and what was logged.
 * Request ids and the pending table are shared by all operations, so the expected ids and counts
 * rely on the fixture starting each test afresh. Two tests install another bridge to check the
 * plain getters and the built-in stub.
 */
#include "hostext/lumo_game_ext.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "hostext_fixture.h"

namespace hostexttest {

using namespace hostext;

using hostexttest::HostExtTest;

namespace {

using Ext = LumoGameExt;

// T appears only in the return type and cannot be deduced, so callers name the record, as in
// Ignore<ExtInfo>().
template <typename T>
Ext::Callback<T> Ignore() {
    return [](const T&) {};
}
Ext::ResultCallback IgnoreResult() {
    return [](bool) {};
}

// TEST_F uses the fixture class's name as the suite name, so this empty subclass gives the tests
// here a suite of their own on top of the shared fixture.
class LumoGameExtTest : public HostExtTest {};

}  // namespace

// What each operation hands the bridge: its function, its request id's place
// and its arguments after the conversions, the common-operate requests byte
// for byte.
TEST_F(LumoGameExtTest, EveryOperationReachesItsBridgeFunctionWithItsArguments) {
    struct Case {
        // The operation is wrapped rather than called while the table is built, so that the loop
        // can run it under its own trace and count the bridge calls it makes.
        std::function<void()> issue;
        std::string expected;
    };
    // Shared by the operations that take a plain text callback; the rows that use it capture by
    // reference, which holds because the table is used up within this test.
    auto textCb = [](const std::string&) {};
    const std::vector<Case> cases = {
        {[] { Ext::GetExtInfo(Ignore<ExtInfo>()); }, "getExtInfo []"},
        {[] { Ext::GetMoreUserInfo([](bool, const std::optional<AdvanceUserInfo>&) {}); },
         "getMoreUserInfo []"},
        {[] { Ext::GetUserInfo([](bool, const std::optional<UserInfo>&) {}); }, "getUserInfo []"},
        {[] { Ext::GetViewerLatencyMode(Ignore<ViewerLatencyModeInfo>()); },
         "getViewerLatencyMode []"},
        {[] { Ext::GetStreamerInfo(Ignore<StreamerInfo>()); }, "getStreamerInfo []"},
        {[] { Ext::GetGiftConfig(Ignore<std::vector<GiftConfig>>()); }, "getGiftConfig []"},
        {[] { Ext::GetHostInfo(Ignore<HostInfo>()); }, "getHostInfo []"},
        {[] { Ext::GetLiveRoomBarrageFeatureInfo(Ignore<BarrageFeatureInfo>()); },
         "getLiveRoomBarrageFeatureInfo []"},
        {[] { Ext::GetLiveRoomEffectFeatureInfo(Ignore<EffectFeatureInfo>()); },
         "getLiveRoomEffectFeatureInfo []"},
        {[] { Ext::GetLiveRoomPlayerFeatureInfo(Ignore<PlayerFeatureInfo>()); },
         "getLiveRoomPlayerFeatureInfo []"},
        {[] { Ext::GetLiveRoomUIFeatureInfo(Ignore<UIFeatureInfo>()); },
         "getLiveRoomUIFeatureInfo []"},
        {[] { Ext::GetLiveRoomStreamFeatureInfo(Ignore<StreamFeatureInfo>()); },
         "getLiveRoomStreamFeatureInfo []"},
        {[] { Ext::GetLiveRoomOrientationFeatureInfo(Ignore<OrientationFeatureInfo>()); },
         "getLiveRoomOrientationFeatureInfo []"},
        {[&] { Ext::GetToken(textCb); }, "getToken []"},
        {[] { Ext::GetLiveInfo(Ignore<LiveInfo>()); }, "getLiveInfo []"},
        {[] { Ext::GetSubscriberSummary(Ignore<SubscriberSummary>()); }, "getSubscriberSummary []"},
        {[] { Ext::GetInitialParam(Ignore<ExtInitialParam>()); }, "getInitialParam []"},
        {[] { Ext::GetTid(Ignore<TidResp>()); }, "getTid []"},
        {[] { Ext::CurrentChannelInfo(Ignore<RespChannelInfo>()); }, "currentChannelInfo []"},

        {[] { Ext::SetViewerLatencyMode(3, IgnoreResult()); }, "setViewerLatencyMode [3]"},
        {[] { Ext::SetLiveRoomBarrageFeature(true, IgnoreResult()); },
         "setLiveRoomBarrageFeature [true]"},
        {[] { Ext::SetLiveRoomEffectFeature(true, false, IgnoreResult()); },
         "setLiveRoomEffectFeature [true,false]"},
        {[] { Ext::SetLiveRoomPlayerFeature(true, PlayerDisplayMode::Default, IgnoreResult()); },
         R"(setLiveRoomPlayerFeature ["playing","default"])"},
        {[] { Ext::SetLiveRoomPlayerFeature(false, PlayerDisplayMode::Stretch, IgnoreResult()); },
         R"(setLiveRoomPlayerFeature ["paused","stretch"])"},
        {[] { Ext::SetLiveRoomPlayerFeature(true, PlayerDisplayMode::Cover, IgnoreResult()); },
         R"(setLiveRoomPlayerFeature ["playing","cover"])"},
        {[] { Ext::SetLiveRoomUIFeature(false, IgnoreResult()); }, "setLiveRoomUIFeature [false]"},
        {[] { Ext::SetLiveRoomStreamFeature(false, true, IgnoreResult()); },
         R"(setLiveRoomStreamFeature ["paused","playing"])"},
        {[] { Ext::SetLiveRoomOrientationFeature(true, false, IgnoreResult()); },
         R"(setLiveRoomOrientationFeature ["landscape",false])"},
        {[] { Ext::SetLiveRoomOrientationFeature(false, true, IgnoreResult()); },
         R"(setLiveRoomOrientationFeature ["portrait",true])"},
        {[] { Ext::Share("p", "t", "c", "s", "i", "d", "m", 2, IgnoreResult()); },
         R"(share ["p","t","c","s","i","d","m",2])"},
        {[] { Ext::GetSubscribeInfo(IgnoreResult()); }, "getSubscribeInfo []"},
        {[] { Ext::SendGift(7, 2, true, "src", IgnoreResult()); }, R"(sendGift [7,2,true,"src"])"},
        {[] { Ext::AdvancedSendGift(8, 1, false, "s", IgnoreResult()); },
         R"(advancedSendGift [8,1,false,"s"])"},
        {[] { Ext::OpenUrl("u", IgnoreResult()); }, R"(openUrl ["u"])"},
        {[] { Ext::ReportText("r", IgnoreResult()); }, R"(reportText ["r"])"},
        {[] { Ext::ShowLogin(IgnoreResult()); }, "showLogin []"},

        {[] {
             // commonOperate takes one string that is itself JSON, so its quotes appear escaped in
             // the expected text. The enum value is sent as a name, here app_panel, not as a
             // number.
             Ext::ControlEntrance(ControlEntranceExtTypes::AppPanel, true,
                                  Ignore<ControlResponse>());
         },
         R"(commonOperate ["{\"key\":\"controlEntrance\",\"param\":{\"extTypes\":\"app_panel\",\"visible\":true}}"])"},
        {[] {
             Ext::ControlEntrance(ControlEntranceExtTypes::WebVideoCom, false,
                                  Ignore<ControlResponse>());
         },
         R"(commonOperate ["{\"key\":\"controlEntrance\",\"param\":{\"extTypes\":\"web_video_com\",\"visible\":false}}"])"},
        {[] {
             // 9 is outside the enum's known values. The request still goes out, under the
             // fallback name pc_panel.
             Ext::ControlEntrance(static_cast<ControlEntranceExtTypes>(9), true,
                                  Ignore<ControlResponse>());
         },
         R"(commonOperate ["{\"key\":\"controlEntrance\",\"param\":{\"extTypes\":\"pc_panel\",\"visible\":true}}"])"},
        {[] {
             Ext::ControlPanelLoad(ControlPanelLoadExtTypes::ZSAnchorPopup, true,
                                   Ignore<ControlResponse>());
         },
         R"(commonOperate ["{\"key\":\"controlPanelLoad\",\"param\":{\"extTypes\":\"zs_anchor_popup\",\"visible\":true}}"])"},
        {[] {
             // A negative value falls back as well, here to pc_popup, since ControlPanelLoad has a
             // fallback of its own.
             Ext::ControlPanelLoad(static_cast<ControlPanelLoadExtTypes>(-1), true,
                                   Ignore<ControlResponse>());
         },
         R"(commonOperate ["{\"key\":\"controlPanelLoad\",\"param\":{\"extTypes\":\"pc_popup\",\"visible\":true}}"])"},
        {[] {
             Ext::ControlPanelShow(ControlPanelExtTypes::PCPopup, true, Ignore<ControlResponse>());
         },
         R"(commonOperate ["{\"key\":\"controlPanelShow\",\"param\":{\"extTypes\":\"pc_popup\",\"visible\":true}}"])"},
        {[] {
             // 7 is one past the last kind known to ControlPanelShow, which is pc_panel at 6. The
             // fallback is pc_popup and not that last kind.
             Ext::ControlPanelShow(static_cast<ControlPanelExtTypes>(7), true,
                                   Ignore<ControlResponse>());
         },
         R"(commonOperate ["{\"key\":\"controlPanelShow\",\"param\":{\"extTypes\":\"pc_popup\",\"visible\":true}}"])"},
        {[] {
             // The false case shows that visible is passed on and not fixed at true. In the
             // message rows that follow, the quotes in hi "all" are escaped once for the request
             // and once more when the call is shown, which gives three backslashes. The current
             // room is sent as roomId 0.
             Ext::ControlPanelShow(ControlPanelExtTypes::AppPanel, false,
                                   Ignore<ControlResponse>());
         },
         R"(commonOperate ["{\"key\":\"controlPanelShow\",\"param\":{\"extTypes\":\"app_panel\",\"visible\":false}}"])"},
        {[] { Ext::SendMessageToCurrentRoom("hi \"all\"", Ignore<SendMessageResponse>()); },
         R"(commonOperate ["{\"key\":\"sendUserMessage\",\"param\":{\"message\":\"hi \\\"all\\\"\",\"roomId\":0}}"])"},
        {[] { Ext::SendMessageToTargetRoom("yo", 10002, Ignore<SendMessageResponse>()); },
         R"(commonOperate ["{\"key\":\"sendRoomMessage\",\"param\":{\"message\":\"yo\",\"roomId\":10002}}"])"},
        {[] { Ext::GetItem("k", [](bool, const std::string&) {}); }, R"(getItem ["k"])"},

        {[&] { Ext::ObserverOn("topic", textCb); }, R"(observerOn ["topic"])"},
        {[] { Ext::ObserverOff("topic"); }, R"(observerOff ["topic"])"},
        {[&] { Ext::OnMessage("fn", textCb); }, R"(onMessage ["fn"])"},
        {[] { Ext::OffMessage("fn"); }, R"(offMessage ["fn"])"},
        {[] { Ext::OnLayoutChange([](int, int, bool) {}); }, "onLayoutChange []"},
        {[] { Ext::OnBarrageChange(Ignore<BarrageInfo>(), "nick", "text", 3, 4); },
         R"(onBarrageChange ["nick","text",3,4])"},
        {[] { Ext::OffBarrageChange(); }, "offBarrageChange []"},

        {[] { Ext::LogInfo("i"); }, R"(logInfo ["i"])"},
        {[] { Ext::LogError("e"); }, R"(logError ["e"])"},
        {[] { Ext::MutePlay(); }, "mutePlay []"},
        {[] { Ext::UnmutePlay(); }, "unmutePlay []"},
        {[] { Ext::LeadSubscribe(); }, "leadSubscribe []"},
        {[] { Ext::LeadBarrage(); }, "leadBarrage []"},
        {[] { Ext::OpenFeedbackForm("t", "c", "p"); }, R"(openFeedbackForm ["t","c","p"])"},
        {[] { Ext::ObserverEmit("t", "m"); }, R"(observerEmit ["t","m"])"},
        {[] { Ext::SetItem("k", "v"); }, R"(setItem ["k","v"])"},
        {[] { Ext::RemoveItem("k"); }, R"(removeItem ["k"])"},
        {[] { Ext::Logout(); }, "logout []"},
        {[] { Ext::SetLayout(true, 0.5f, 0.25f, 1.0f, 2.0f, false, 300, 0.75f); },
         "setLayout [true,0.5,0.25,1.0,2.0,false,300,0.75]"},
        {[] { Ext::LocalControlPanelVisible("app_panel", true); },
         R"(localControlPanelVisible ["app_panel",true])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The rows run one after another on the same fixture, so the count is compared with its
        // value just before the operation, not with a fixed number.
        const size_t before = calls.size();
        c.issue();
        // Checked before Last() is read: if the operation made no call, Last() would show the
        // previous row's. The ASSERT ends the test there instead of reporting a misleading
        // difference.
        ASSERT_EQ(calls.size(), before + 1);
        // Show() gives the function and its arguments without the request id, so the expected
        // texts do not depend on the order of the rows. The setLayout fractions, such as 0.25 and
        // 0.75, are exact in binary and print the same as float or double.
        EXPECT_EQ(Last().Show(), c.expected);
    }
}

// Each getter asks its own bridge function: the bridge answers every name
// with a value of its own, so a getter that asked another's would show.
TEST_F(LumoGameExtTest, EveryGetterAsksItsOwnBridgeFunction) {
    class NamedValues final : public HostBridge {
    public:
        // Answers with the function name itself, so the text a getter returns says which function
        // it asked.
        std::string StringValue(std::string_view fn) override { return std::string(fn); }
        int IntValue(std::string_view fn) override {
            // Folds the name into a number by multiplying by 31 and adding each byte, starting
            // from 17: a name of the single letter a would give 17 * 31 + 97 = 624. The arithmetic
            // is unsigned because longer names overflow, which is defined for unsigned types only,
            // and the mask clears the top bit so that the result fits a non-negative int.
            uint32_t v = 17;
            for (char c : fn) v = v * 31u + static_cast<uint8_t>(c);
            return static_cast<int>(v & 0x7fffffffu);
        }
    };
    // Replaces the fixture's recording bridge and takes ownership of the new one, so calls made
    // from here on are not recorded.
    LumoGameExtPlugin::Install(std::make_unique<NamedValues>());
    // A second instance to compute the expected numbers, as the first has been given away. The
    // class has no state, so both give the same answer for a name.
    NamedValues named;
    const std::pair<std::string, std::string> strings[] = {
        {Ext::GetRoomId(), "getRoomId"},           {Ext::GetExtUUID(), "getExtUUID"},
        {Ext::GetExtName(), "getExtName"},         {Ext::GetExtVersion(), "getExtVersion"},
        {Ext::GetExtPType(), "getExtPType"},       {Ext::GetHostName(), "getHostName"},
        {Ext::GetHostPlatform(), "getHostPlatform"}, {Ext::GetHostVersion(), "getHostVersion"},
        {Ext::GetUserNickName(), "getUserNickName"}, {Ext::GetUserAvatarUrl(), "getUserAvatarUrl"},
        {Ext::GetUserSex(), "getUserSex"},
    };
    for (const auto& [got, fn] : strings) EXPECT_EQ(got, fn);
    const std::pair<int, const char*> ints[] = {
        {Ext::GetExtType(), "getExtType"},           {Ext::GetLumoUid(), "getLumoUid"},
        {Ext::GetLoginLumoUid(), "getLoginLumoUid"}, {Ext::GetForegroundState(), "getForegroundState"},
        {Ext::GetAppearState(), "getAppearState"},   {Ext::GetUserLevel(), "getUserLevel"},
    };
    // The expected number is worked out from the name in the table. The name is also printed on
    // failure, because two bare numbers would not tell which getter is meant.
    for (const auto& [got, fn] : ints) EXPECT_EQ(got, named.IntValue(fn)) << fn;
    EXPECT_TRUE(Ext::IsMobilePlatform());
}

// Every panel kind of the three control operations, under its own name.
TEST_F(LumoGameExtTest, EveryPanelKindIsWrittenUnderItsName) {
    struct Case {
        std::function<void()> issue;
        const char* key;
        const char* extTypes;
    };
    // These take a plain int so that the table can also pass values the enums do not name.
    auto entrance = [](int t) { Ext::ControlEntrance(static_cast<ControlEntranceExtTypes>(t), true, Ignore<ControlResponse>()); };
    auto load = [](int t) { Ext::ControlPanelLoad(static_cast<ControlPanelLoadExtTypes>(t), true, Ignore<ControlResponse>()); };
    auto show = [](int t) { Ext::ControlPanelShow(static_cast<ControlPanelExtTypes>(t), true, Ignore<ControlResponse>()); };
    // Numbers rather than enumerators pin the values themselves, so reordering an enum fails here.
    // The row after the last known kind shows the fallback: entrance(3) gives pc_panel, load(4)
    // gives pc_popup. ControlPanelShow knows seven kinds, 0 to 6, and show(-1) gives pc_popup.
    const Case cases[] = {
        {[&] { entrance(0); }, "controlEntrance", "web_video_com"},
        {[&] { entrance(1); }, "controlEntrance", "app_panel"},
        {[&] { entrance(2); }, "controlEntrance", "pc_panel"},
        {[&] { entrance(3); }, "controlEntrance", "pc_panel"},
        {[&] { load(0); }, "controlPanelLoad", "web_popup"},
        {[&] { load(1); }, "controlPanelLoad", "app_popup"},
        {[&] { load(2); }, "controlPanelLoad", "zs_anchor_popup"},
        {[&] { load(3); }, "controlPanelLoad", "pc_popup"},
        {[&] { load(4); }, "controlPanelLoad", "pc_popup"},
        {[&] { show(0); }, "controlPanelShow", "web_popup"},
        {[&] { show(1); }, "controlPanelShow", "app_popup"},
        {[&] { show(2); }, "controlPanelShow", "zs_anchor_popup"},
        {[&] { show(3); }, "controlPanelShow", "pc_popup"},
        {[&] { show(4); }, "controlPanelShow", "web_video_com"},
        {[&] { show(5); }, "controlPanelShow", "app_panel"},
        {[&] { show(6); }, "controlPanelShow", "pc_panel"},
        {[&] { show(-1); }, "controlPanelShow", "pc_popup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.extTypes);
        c.issue();
        // An ASSERT, because the next line reads the first argument as a string and would throw on
        // a call of another shape.
        ASSERT_EQ(Last().fn, "commonOperate");
        // The argument is a string holding JSON, so it is taken out as text and parsed again.
        // Looking members up by name leaves their order and spacing to the byte-for-byte test
        // above.
        const Json request = Json::parse(Last().args.at(0).get<std::string>());
        EXPECT_EQ(request.at("key"), c.key);
        EXPECT_EQ(request.at("param").at("extTypes"), c.extTypes);
    }
}

TEST_F(LumoGameExtTest, OneCounterNumbersRequestsAndSubscriptionsFromOne) {
    Ext::GetUserInfo([](bool, const std::optional<UserInfo>&) {});
    Ext::SendGift(1, 1, false, "", IgnoreResult());
    // LogInfo expects no answer: its call is recorded with id 0 and the counter does not move. The
    // request before it has 2 and the subscription after it has 3.
    Ext::LogInfo("no id");
    Ext::ObserverOn("t", [](const std::string&) {});
    Ext::ControlEntrance(ControlEntranceExtTypes::AppPanel, true, Ignore<ControlResponse>());
    Ext::OnLayoutChange([](int, int, bool) {});
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].requestId, 1);
    EXPECT_EQ(calls[1].requestId, 2);
    EXPECT_EQ(calls[2].requestId, 0);
    EXPECT_EQ(calls[3].requestId, 3);
    EXPECT_EQ(calls[4].requestId, 4);
    EXPECT_EQ(calls[5].requestId, 5);
    // Six calls but five ids, as LogInfo took none.
    EXPECT_EQ(Ext::LastActionId(), 5);
}

TEST_F(LumoGameExtTest, AHostThatAnswersTwiceOrWithAStrangeIdReachesTheCallerOnce) {
    int texts = 0, codes = 0, both = 0;
    Ext::GetExtInfo([&](const ExtInfo&) { ++texts; });
    // A copy, since later operations add calls and Last() would then name another one. The host's
    // callbacks stay usable through the copy.
    const auto text = Last();
    Ext::SendGift(1, 1, false, "", [&](bool) { ++codes; });
    const auto code = Last();
    Ext::GetItem("k", [&](bool, const std::string&) { ++both; });
    const auto item = Last();

    // The ids issued so far are 1, 2 and 3, so 99 belongs to no request. Each of the three answer
    // forms is tried, as each has its own callback.
    text.text(99, "{}");
    code.code(99, 1);
    item.codeAndText(99, 1, "v");
    EXPECT_EQ(texts + codes + both, 0);

    // The first round answers the requests and removes them from the pending table; the second
    // finds their ids gone and must reach nobody.
    for (int i = 0; i < 2; ++i) {
        text.text(text.requestId, "{}");
        code.code(code.requestId, 1);
        item.codeAndText(item.requestId, 1, "v");
    }
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(codes, 1);
    EXPECT_EQ(both, 1);
    EXPECT_EQ(Ext::PendingCount(), 0u);
}

TEST_F(LumoGameExtTest, ResultCodesOtherThanOneAreFailures) {
    for (int answer : {1, 0, 2, -1}) {
        SCOPED_TRACE(answer);
        // Left empty until the handler runs, so a handler that was never called is not mistaken
        // for one that received false.
        std::optional<bool> ok;
        Ext::SendGift(1, 1, false, "", [&](bool r) { ok = r; });
        Last().code(Last().requestId, answer);
        ASSERT_TRUE(ok);
        EXPECT_EQ(*ok, answer == 1);
    }
}

TEST_F(LumoGameExtTest, ControlAndMessageAnswersDecodeOnlyUnderCodeOne) {
    struct Case {
        int code;
        const char* controlText;
        const char* messageText;
        int value;         // status or res
        const char* text;  // msg or message
    };
    // The first row also carries an unknown member, which is ignored. Rows under codes 0 and 2
    // hold texts that would decode, so a zero record there proves that the code decides. Under
    // code 1 an empty text is a misfit like the others.
    const Case cases[] = {
        {1, R"({"status":3,"msg":"done","extra":1})", R"({"res":3,"message":"done","extra":1})", 3,
         "done"},
        {0, R"({"status":3,"msg":"done"})", R"({"res":3,"message":"done"})", 0, ""},
        {2, R"({"status":3,"msg":"done"})", R"({"res":3,"message":"done"})", 0, ""},
        {1, "not json", "not json", 0, ""},
        {1, R"({"status":"3"})", R"({"res":"3"})", 0, ""},
        {1, "", "", 0, ""},
    };
    // One capture spans all rows, so the counts after the loop are totals.
    engine::Log::Capture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.controlText);
        std::optional<ControlResponse> control;
        Ext::ControlPanelLoad(ControlPanelLoadExtTypes::WebPopup, true,
                              [&](const ControlResponse& r) { control = r; });
        Last().codeAndText(Last().requestId, c.code, c.controlText);
        // The handler must run even when the code reports failure or the text does not decode; it
        // is then given a record of defaults, 0 and empty text.
        ASSERT_TRUE(control);
        EXPECT_EQ(control->status, c.value);
        EXPECT_EQ(control->msg, c.text);

        std::optional<SendMessageResponse> message;
        Ext::SendMessageToTargetRoom("m", 5, [&](const SendMessageResponse& r) { message = r; });
        Last().codeAndText(Last().requestId, c.code, c.messageText);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->res, c.value);
        EXPECT_EQ(message->message, c.text);
    }
    // Texts under another code are not read at all, so only the three misfits
    // under code 1 are logged, once each.
    EXPECT_EQ(log.Count("ControlPanelLoad"), 3u);
    EXPECT_EQ(log.Count("SendMessageToTargetRoom"), 3u);
    // Three misfits for each of two operations make six, so this also rules out lines logged under
    // another name.
    EXPECT_EQ(log.Sink().Lines().size(), 6u);
}

TEST_F(LumoGameExtTest, UserLookupsReportEmptyAndUndecodableAnswersAsFailure) {
    struct Case {
        const char* text;
        bool ok;
    };
    // 1e10 is valid JSON but too large for a 32-bit member. {} is a success: the answer exists and
    // its members simply hold their defaults.
    const Case cases[] = {{"", false},
                          {"{", false},
                          {R"({"userLevel":1e10})", false},
                          {"{}", true},
                          {R"({"userNick":"Mia","userLevel":12})", true}};
    engine::Log::Capture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The outer optional tells whether the handler ran, the inner one whether it was given a
        // record. A single optional could not tell a missing call from a failed lookup.
        std::optional<std::pair<bool, std::optional<UserInfo>>> user;
        Ext::GetUserInfo([&](bool ok, const std::optional<UserInfo>& r) { user.emplace(ok, r); });
        Last().text(Last().requestId, c.text);
        ASSERT_TRUE(user);
        EXPECT_EQ(user->first, c.ok);
        EXPECT_EQ(user->second.has_value(), c.ok);

        // Compared as an optional further down: if the handler never runs it stays empty, which
        // equals neither true nor false.
        std::optional<bool> more;
        Ext::GetMoreUserInfo([&](bool ok, const std::optional<AdvanceUserInfo>& r) {
            more = ok;
            EXPECT_EQ(r.has_value(), ok);
        });
        Last().text(Last().requestId, c.text);
        EXPECT_EQ(more, c.ok);
    }
    // The empty answer is the host's ordinary "no"; only the two misfits log.
    EXPECT_EQ(log.Sink().Lines().size(), 4u);
}

TEST_F(LumoGameExtTest, TextAnswersThatDoNotDecodeGiveTheZeroRecordWithOneLine) {
    engine::Log::Capture log;
    std::optional<LiveInfo> live;
    Ext::GetLiveInfo([&](const LiveInfo& r) { live = r; });
    // The text breaks off after liveCount has been given as 5. The record still arrives with 0, so
    // what was read before the break is not handed on.
    Last().text(Last().requestId, R"({"liveCount":5,"roomTitle":)");
    ASSERT_TRUE(live);
    EXPECT_EQ(live->liveCount, 0);
    EXPECT_EQ(log.Count("GetLiveInfo"), 1u);

    std::optional<ViewerLatencyModeInfo> mode;
    Ext::GetViewerLatencyMode([&](const ViewerLatencyModeInfo& r) { mode = r; });
    // 4294967297 is 2^32 + 1. Cut down to 32 bits it would be 1, so the 0 expected below shows
    // that the number was refused and not wrapped.
    Last().text(Last().requestId, R"({"mode":4294967297})");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->mode, 0);
    EXPECT_TRUE(log.Contains("mode: number out of range"));
    // The capture has been open since the start of the test: one line for GetLiveInfo and one for
    // GetViewerLatencyMode.
    EXPECT_EQ(log.Sink().Lines().size(), 2u);
}

// An answer nested 52,000 deep with a member after it overflowed the main
// thread's stack; a gigabyte ran the process out of memory. Both are bad
// answers now: the zero record and one line. 64 levels still decode.
TEST_F(LumoGameExtTest, AnswersNestedTooDeepOrTooLargeAreRefusedWithOneLine) {
    // The outer object counts as one level, so depth - 1 arrays are put inside it: nested(64) is
    // the object and 63 arrays, nested(65) is the first text over the limit. liveId is not a
    // member of LiveInfo, so the arrays are skipped as unknown, and liveCount behind them shows
    // that reading went on past them.
    auto nested = [](int depth) {
        return R"({"liveId":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + R"(,"liveCount":5})";
    };
    struct Case {
        std::string text;
        int liveCount;
        const char* line;  // nothing when it decodes
    };
    // The large text is 2 << 20 = 2097152 letters with 14 characters before and 16 after, which
    // gives the 2097182 bytes in its message. The limit is 1048576, or 1 << 20.
    const Case cases[] = {
        {nested(64), 5, nullptr},
        {nested(65), 0, "Invalid Json|GetLiveInfo: nested deeper than 64 levels"},
        {nested(52000), 0, "Invalid Json|GetLiveInfo: nested deeper than 64 levels"},
        // Brackets inside strings are text, escaped quotes included.
        {R"({"roomTitle":")" + std::string(100, '[') + R"(\"[[","liveCount":5})", 5, nullptr},
        {R"({"roomTitle":")" + std::string(2 << 20, 'x') + R"(","liveCount":5})", 0,
         "Invalid Json|GetLiveInfo: 2097182 bytes, over 1048576"},
    };
    for (const Case& c : cases) {
        // Only the start of the text goes into the trace, as some of these run to megabytes.
        SCOPED_TRACE(c.text.substr(0, 40));
        // Opened anew for each row, so the line count below belongs to this answer alone.
        engine::Log::Capture log;
        std::optional<LiveInfo> live;
        Ext::GetLiveInfo([&](const LiveInfo& r) { live = r; });
        Last().text(Last().requestId, c.text);
        ASSERT_TRUE(live);
        EXPECT_EQ(live->liveCount, c.liveCount);
        EXPECT_EQ(log.Sink().Lines().size(), c.line ? 1u : 0u);
        if (c.line) {
            EXPECT_TRUE(log.Contains(c.line));
        }
    }
    engine::Log::Capture log;
    // Starts with one element, so the empty list expected below can only come from the handler
    // having run and replaced it.
    std::vector<GiftConfig> gifts{GiftConfig{}};
    Ext::GetGiftConfig([&](const std::vector<GiftConfig>& r) { gifts = r; });
    // The limit holds for answers whose top level is an array as well: 100 levels against the 64
    // allowed.
    Last().text(Last().requestId, std::string(100, '[') + std::string(100, ']'));
    EXPECT_TRUE(gifts.empty());
    EXPECT_TRUE(log.Contains("nested deeper than 64 levels"));
}

TEST_F(LumoGameExtTest, GiftConfigDecodesAnArrayAndFailsToAnEmptyOne) {
    struct Case {
        const char* text;
        size_t count;
    };
    // A lone object is not taken as a list of one, and a single element that does not fit empties
    // the whole list.
    const Case cases[] = {{"[]", 0},
                          {R"([{"giftId":1},{"giftId":2,"giftName":"Shell"}])", 2},
                          {"", 0},
                          {R"({"giftId":1})", 0},
                          {R"([{"giftId":"1"}])", 0}};
    engine::Log::Capture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The optional keeps an empty list apart from a handler that never ran.
        std::optional<std::vector<GiftConfig>> gifts;
        Ext::GetGiftConfig([&](const std::vector<GiftConfig>& r) { gifts = r; });
        Last().text(Last().requestId, c.text);
        ASSERT_TRUE(gifts);
        EXPECT_EQ(gifts->size(), c.count);
    }
}

TEST_F(LumoGameExtTest, ObserverGetsEveryEventUntilItsNameIsEnded) {
    std::vector<std::string> seen;
    ASSERT_TRUE(Ext::ObserverOn("match", [&](const std::string& t) { seen.push_back(t); }));
    // Copied because ObserverOff below records a call of its own, after which Last() would no
    // longer be the subscription.
    const auto sub = Last();
    EXPECT_EQ(sub.fn, "observerOn");
    sub.text(sub.requestId, "a");
    // Observer events are plain text for the handler to interpret, so malformed JSON arrives
    // unchanged.
    sub.text(sub.requestId, "{not json, passed as it is");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "{not json, passed as it is"}));

    Ext::ObserverOff("match");
    EXPECT_FALSE(Ext::IsSubscribed("match"));
    // The host may still send under the old id after the name has ended; the id is no longer
    // known, so the event is dropped.
    sub.text(sub.requestId, "late");
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(Ext::PendingCount(), 0u);

    // The name is free again.
    EXPECT_TRUE(Ext::ObserverOn("match", [&](const std::string& t) { seen.push_back(t); }));
}

TEST_F(LumoGameExtTest, ObserverAndMessageNamesShareOneMap) {
    std::vector<std::string> seen;
    ASSERT_TRUE(
        Ext::ObserverOn("shared", [&](const std::string& t) { seen.push_back("observer " + t); }));
    const auto observer = Last();
    // Ends the name through the other pair's function. Both pairs keep their names in one map, so
    // this removes the observer and the event x below reaches nobody.
    Ext::OffMessage("shared");
    observer.text(observer.requestId, "x");
    EXPECT_TRUE(seen.empty());

    ASSERT_TRUE(
        Ext::OnMessage("shared", [&](const std::string& t) { seen.push_back("message " + t); }));
    const auto message = Last();
    EXPECT_EQ(message.fn, "onMessage");
    message.text(message.requestId, "y");
    Ext::ObserverOff("shared");
    message.text(message.requestId, "z");
    // Of x, y and z only y was sent while its subscription was held.
    EXPECT_EQ(seen, (std::vector<std::string>{"message y"}));

    // Ending a name nobody holds changes nothing here (the host is still told).
    Ext::ObserverOff("never");
    EXPECT_EQ(Last().Show(), R"(observerOff ["never"])");
    EXPECT_EQ(Ext::PendingCount(), 0u);
}

TEST_F(LumoGameExtTest, DuplicateSubscriptionIsRefusedWithOneLineAndNoOrphan) {
    std::vector<std::string> seen;
    ASSERT_TRUE(Ext::ObserverOn("t", [&](const std::string& e) { seen.push_back("first " + e); }));
    const auto first = Last();
    // Bridge calls, pending entries and the last id are noted here so that the two refused
    // subscriptions can be shown to change none of them. A refusal that came after registering
    // would leave a pending entry no name leads to, or a host subscription nobody asked for.
    const size_t bridgeCalls = calls.size();
    const size_t pending = Ext::PendingCount();
    const int lastId = Ext::LastActionId();

    engine::Log::Capture log;
    EXPECT_FALSE(
        Ext::ObserverOn("t", [&](const std::string& e) { seen.push_back("second " + e); }));
    // Refused because the name is held by an observer, though this goes through OnMessage; the log
    // line names the function that was called.
    EXPECT_FALSE(Ext::OnMessage("t", [&](const std::string& e) { seen.push_back("third " + e); }));
    EXPECT_EQ(log.Sink().Lines().size(), 2u);
    EXPECT_TRUE(log.Contains("ObserverOn Fail|"));
    EXPECT_TRUE(log.Contains("OnMessage Fail|"));
    EXPECT_EQ(calls.size(), bridgeCalls);
    EXPECT_EQ(Ext::PendingCount(), pending);
    EXPECT_EQ(Ext::LastActionId(), lastId);

    // The refusals must not have replaced the handler already registered.
    first.text(first.requestId, "e");
    EXPECT_EQ(seen, (std::vector<std::string>{"first e"}));
}

TEST_F(LumoGameExtTest, HandlersMayEndTheirSubscriptionOrIssueRequestsWhileRunning) {
    // The handler reads its own captures after ending its subscription, which
    // frees the dictionary's copy of it.
    std::vector<std::string> seen;
    // The tag is 64 characters long so that it lies on the heap and not inside the string object.
    // Reading it after ObserverOff works only if the running handler is a copy held apart from the
    // table.
    ASSERT_TRUE(Ext::ObserverOn("once", [&seen, tag = std::string(64, 'x')](const std::string& e) {
        Ext::ObserverOff("once");
        seen.push_back(e + tag.substr(0, 1));
    }));
    const auto sub = Last();
    sub.text(sub.requestId, "a");
    // Sent after the handler ended its own subscription, so it must not arrive.
    sub.text(sub.requestId, "b");
    EXPECT_EQ(seen, (std::vector<std::string>{"ax"}));

    // Many requests from inside an answer make the dictionary grow under it.
    int answered = 0;
    Ext::GetHostInfo([&](const HostInfo&) {
        ++answered;
        for (int i = 0; i < 200; ++i) Ext::GetHostInfo([](const HostInfo&) {});
    });
    Last().text(Last().requestId, "{}");
    EXPECT_EQ(answered, 1);
    // The outer request was removed when it was answered; the 200 issued inside it stay pending
    // because nobody answers them.
    EXPECT_EQ(Ext::PendingCount(), 200u);
}

TEST_F(LumoGameExtTest, LayoutAndChatEventsDecodeAndLastForTheRun) {
    std::vector<std::string> layouts;
    Ext::OnLayoutChange([&](int w, int h, bool l) {
        layouts.push_back(std::to_string(w) + "x" + std::to_string(h) +
                          (l ? " landscape" : " portrait"));
    });
    const auto layout = Last();
    std::vector<std::string> chat;
    Ext::OnBarrageChange(
        [&](const BarrageInfo& b) { chat.push_back(b.sendNick + ": " + b.content); }, "", "", 0, 0);
    const auto barrage = Last();

    engine::Log::Capture log;
    // Three layout events: one that fits, one with text for a number, and an empty object. The
    // last decodes to defaults and so does reach the handler, as 0x0 portrait.
    layout.text(layout.requestId, R"({"screenWidth":1920,"screenHeight":1080,"isLandscape":true})");
    layout.text(layout.requestId, R"({"screenWidth":"wide"})");
    layout.text(layout.requestId, "{}");
    barrage.text(barrage.requestId, R"({"sendNick":"V","content":"gg","senderGender":2})");
    barrage.text(barrage.requestId, "oops");
    // The handler stays registered here after this call, so an event the host still sends is
    // delivered.
    Ext::OffBarrageChange();
    barrage.text(barrage.requestId, R"({"sendNick":"W","content":"still here"})");

    // Events that do not decode are dropped, each with one line.
    EXPECT_EQ(layouts, (std::vector<std::string>{"1920x1080 landscape", "0x0 portrait"}));
    EXPECT_EQ(chat, (std::vector<std::string>{"V: gg", "W: still here"}));
    EXPECT_EQ(log.Sink().Lines().size(), 2u);
    // Subscriptions are not used up by their events, so both entries are still pending.
    EXPECT_EQ(Ext::PendingCount(), 2u);
}

TEST_F(LumoGameExtTest, CallbacksFromAnotherThreadRunOnTheMainThread) {
    // Records the thread each handler runs on; its size also shows how many have run.
    std::vector<std::thread::id> ranOn;
    Ext::GetExtInfo([&](const ExtInfo&) { ranOn.push_back(std::this_thread::get_id()); });
    const auto text = Last();
    Ext::ShowLogin([&](bool) { ranOn.push_back(std::this_thread::get_id()); });
    const auto code = Last();
    Ext::GetItem("k",
                 [&](bool, const std::string&) { ranOn.push_back(std::this_thread::get_id()); });
    const auto item = Last();
    Ext::ObserverOn("t", [&](const std::string&) { ranOn.push_back(std::this_thread::get_id()); });
    const auto sub = Last();
    Ext::OnLayoutChange([&](int, int, bool) { ranOn.push_back(std::this_thread::get_id()); });
    const auto layout = Last();

    // Plays a host that calls back on a thread of its own, once for each of the three request
    // forms and for two kinds of subscription.
    std::thread host([&] {
        text.text(text.requestId, "{}");
        code.code(code.requestId, 1);
        item.codeAndText(item.requestId, 1, "v");
        sub.text(sub.requestId, "e");
        layout.text(layout.requestId, "{}");
    });
    // Joined before ranOn is looked at, so all five answers are in and no other thread can touch
    // the vector.
    host.join();
    // Answers that arrive on another thread are queued and not run there, so nothing has run until
    // the main thread takes its turn.
    EXPECT_TRUE(ranOn.empty());
    EXPECT_EQ(engine::MainThread::RunPending(), 5u);
    // The test's own thread acts as the main thread, so its id is expected five times.
    EXPECT_EQ(ranOn, std::vector<std::thread::id>(5, std::this_thread::get_id()));
}

TEST_F(LumoGameExtTest, AThrowingHandlerStaysOnOurSideOfTheHost) {
    engine::Log::Capture log;
    Ext::GetExtInfo([](const ExtInfo&) { throw std::runtime_error("boom"); });
    // The host is the one calling, so an exception must not pass through its callback; it is
    // caught and logged instead.
    EXPECT_NO_THROW(Last().text(Last().requestId, "{}"));
    EXPECT_TRUE(log.Contains("Handler Fail|1"));
    // The request counts as answered even though its handler threw.
    EXPECT_EQ(Ext::PendingCount(), 0u);
}

TEST_F(LumoGameExtTest, TheStubAnswersGettersWithFixedValuesAndRequestsNever) {
    // A null bridge puts the built-in stub in place. Its getters give the fixed values below, with
    // -1 for the user level where the other numbers are 0.
    LumoGameExtPlugin::Install(nullptr);
    EXPECT_EQ(Ext::GetRoomId(), "");
    EXPECT_EQ(Ext::GetExtPType(), "mock");
    EXPECT_EQ(Ext::GetUserSex(), "男");
    EXPECT_EQ(Ext::GetUserLevel(), -1);
    EXPECT_EQ(Ext::GetExtType(), 0);
    EXPECT_EQ(Ext::GetLumoUid(), 0);
    EXPECT_TRUE(Ext::IsMobilePlatform());

    bool heard = false;
    Ext::GetUserInfo([&](bool, const std::optional<UserInfo>&) { heard = true; });
    Ext::SendGift(1, 1, false, "", [&](bool) { heard = true; });
    Ext::ControlEntrance(ControlEntranceExtTypes::AppPanel, true,
                         [&](const ControlResponse&) { heard = true; });
    // An answer could also have been queued for the main thread, so the queue is run before
    // concluding that none came.
    engine::MainThread::RunPending();
    EXPECT_FALSE(heard);
    // One entry for each of the three requests, as unanswered requests do not expire by
    // themselves.
    EXPECT_EQ(Ext::PendingCount(), 3u);

    // Opened after the requests, so the two lines counted below come from LogInfo and LogError
    // alone.
    engine::Log::Capture log;
    Ext::LogInfo("hello");
    Ext::LogError("bad");
    const auto lines = log.Sink().Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Info);
    EXPECT_EQ(lines[0].message, "hello");
    // The stub writes errors at Info level as well; the Error: prefix in the text is what tells
    // them apart.
    EXPECT_EQ(lines[1].level, engine::LogLevel::Info);
    EXPECT_EQ(lines[1].message, "Error: bad");
}

}  // namespace hostexttest
