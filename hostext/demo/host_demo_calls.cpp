/*
 * Exercises the LumoGameExt facade with fixed sample arguments and prints what comes back. Plain
 * getters print their return value on the spot, while requests and subscriptions get a callback,
 * often built by one of the small Show helpers, that prints the answer under a label.
 * CallEverything issues the calls and does not wait for the answers. The caller then runs the main
 * thread's queue to deliver them, and finally calls EndAndReport, which ends the named
 * subscriptions before counting the handlers left.
 */
#include "hostext/demo/host_demo_calls.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "hostext/host_secrets.h"
#include "hostext/lumo_game_ext.h"

namespace hostext {

namespace {

using Ext = LumoGameExt;

// The callback keeps the pointer, not a copy of the text, and may run long after this call
// returns. Pass a string literal or something that lives as long. T appears only in the return
// type, so each use has to name it.
template <typename T>
LumoGameExt::Callback<T> Show(const char* operation) {
    return
        [operation](const T& record) { fmt::print("{} -> {}\n", operation, ShowRecord(record)); };
}

// The success flag and the record are printed separately, and the record is read only if there is
// one. A lookup that answers false without a record prints "GetUserInfo -> false (no record)".
template <typename T>
LumoGameExt::LookupCallback<T> ShowLookup(const char* operation) {
    return [operation](bool ok, const std::optional<T>& record) {
        fmt::print("{} -> {} {}\n", operation, ok, record ? ShowRecord(*record) : "(no record)");
    };
}

// For operations that answer with a bare success flag, as in "Share -> true". The label pointer
// must outlive the callback here too.
LumoGameExt::ResultCallback ShowResult(const char* operation) {
    return [operation](bool ok) { fmt::print("{} -> {}\n", operation, ok); };
}

// Changes nothing it captures, so one handler can serve any number of events. The added word
// "event" tells these lines from one-off answers.
LumoGameExt::StringCallback ShowEvent(const char* subscription) {
    return [subscription](const std::string& text) {
        fmt::print("{} event -> {}\n", subscription, text);
    };
}

}  // namespace

void CallEverything() {
    // Text values are printed in quotes so that an empty one still shows as "", while numbers and
    // flags go without.
    fmt::print("GetRoomId = \"{}\"\n", Ext::GetRoomId());
    fmt::print("GetExtUUID = \"{}\"\n", Ext::GetExtUUID());
    fmt::print("GetExtName = \"{}\"\n", Ext::GetExtName());
    fmt::print("GetExtVersion = \"{}\"\n", Ext::GetExtVersion());
    fmt::print("GetExtType = {}\n", Ext::GetExtType());
    fmt::print("GetExtPType = \"{}\"\n", Ext::GetExtPType());
    fmt::print("GetHostName = \"{}\"\n", Ext::GetHostName());
    fmt::print("GetHostPlatform = \"{}\"\n", Ext::GetHostPlatform());
    fmt::print("IsMobilePlatform = {}\n", Ext::IsMobilePlatform());
    fmt::print("GetHostVersion = \"{}\"\n", Ext::GetHostVersion());
    fmt::print("GetLumoUid = {}\n", Ext::GetLumoUid());
    fmt::print("GetLoginLumoUid = {}\n", Ext::GetLoginLumoUid());
    fmt::print("GetForegroundState = {}\n", Ext::GetForegroundState());
    fmt::print("GetAppearState = {}\n", Ext::GetAppearState());
    fmt::print("GetUserNickName = \"{}\"\n", Ext::GetUserNickName());
    fmt::print("GetUserAvatarUrl = \"{}\"\n", Ext::GetUserAvatarUrl());
    fmt::print("GetUserLevel = {}\n", Ext::GetUserLevel());
    fmt::print("GetUserSex = \"{}\"\n", Ext::GetUserSex());

    // From here on results arrive through callbacks, so each line carries its operation's name and
    // stays readable whatever order the answers come in.
    Ext::GetExtInfo(Show<ExtInfo>("GetExtInfo"));
    Ext::GetMoreUserInfo(ShowLookup<AdvanceUserInfo>("GetMoreUserInfo"));
    Ext::GetUserInfo(ShowLookup<UserInfo>("GetUserInfo"));
    Ext::GetViewerLatencyMode(Show<ViewerLatencyModeInfo>("GetViewerLatencyMode"));
    Ext::GetStreamerInfo(Show<StreamerInfo>("GetStreamerInfo"));
    // The count is printed first, so an empty list still leaves a line: "0 gifts".
    Ext::GetGiftConfig([](const std::vector<GiftConfig>& gifts) {
        fmt::print("GetGiftConfig -> {} gifts\n", gifts.size());
        for (const auto& gift : gifts) fmt::print("  {}\n", ShowRecord(gift));
    });
    Ext::GetHostInfo(Show<HostInfo>("GetHostInfo"));
    Ext::GetLiveRoomBarrageFeatureInfo(Show<BarrageFeatureInfo>("GetLiveRoomBarrageFeatureInfo"));
    Ext::GetLiveRoomEffectFeatureInfo(Show<EffectFeatureInfo>("GetLiveRoomEffectFeatureInfo"));
    Ext::GetLiveRoomPlayerFeatureInfo(Show<PlayerFeatureInfo>("GetLiveRoomPlayerFeatureInfo"));
    Ext::GetLiveRoomUIFeatureInfo(Show<UIFeatureInfo>("GetLiveRoomUIFeatureInfo"));
    Ext::GetLiveRoomStreamFeatureInfo(Show<StreamFeatureInfo>("GetLiveRoomStreamFeatureInfo"));
    Ext::GetLiveRoomOrientationFeatureInfo(
        Show<OrientationFeatureInfo>("GetLiveRoomOrientationFeatureInfo"));
    // Has its own lambda so that the token goes through MaskSecret before it reaches the output. A
    // generic printing helper would show it in full.
    Ext::GetToken(
        [](const std::string& token) { fmt::print("GetToken -> \"{}\"\n", MaskSecret(token)); });
    Ext::GetLiveInfo(Show<LiveInfo>("GetLiveInfo"));
    Ext::GetSubscriberSummary(Show<SubscriberSummary>("GetSubscriberSummary"));
    Ext::GetInitialParam(Show<ExtInitialParam>("GetInitialParam"));
    Ext::GetTid(Show<TidResp>("GetTid"));
    Ext::CurrentChannelInfo(Show<RespChannelInfo>("CurrentChannelInfo"));

    Ext::SetViewerLatencyMode(1, ShowResult("SetViewerLatencyMode"));
    Ext::SetLiveRoomBarrageFeature(true, ShowResult("SetLiveRoomBarrageFeature"));
    Ext::SetLiveRoomEffectFeature(true, false, ShowResult("SetLiveRoomEffectFeature"));
    Ext::SetLiveRoomPlayerFeature(true, PlayerDisplayMode::Cover,
                                  ShowResult("SetLiveRoomPlayerFeature"));
    Ext::SetLiveRoomUIFeature(true, ShowResult("SetLiveRoomUIFeature"));
    Ext::SetLiveRoomStreamFeature(true, false, ShowResult("SetLiveRoomStreamFeature"));
    Ext::SetLiveRoomOrientationFeature(false, true, ShowResult("SetLiveRoomOrientationFeature"));
    Ext::Share("demo", "Tank battle", "Join my match", "https://example.invalid/match", "", "", "",
               0, ShowResult("Share"));
    Ext::GetSubscribeInfo(ShowResult("GetSubscribeInfo"));
    Ext::SendGift(101, 1, false, "demo", ShowResult("SendGift"));
    Ext::AdvancedSendGift(102, 3, true, "demo", ShowResult("AdvancedSendGift"));
    Ext::OpenUrl("https://example.invalid/help", ShowResult("OpenUrl"));
    Ext::ReportText("a report", ShowResult("ReportText"));
    Ext::ShowLogin(ShowResult("ShowLogin"));

    Ext::ControlEntrance(ControlEntranceExtTypes::AppPanel, true,
                         Show<ControlResponse>("ControlEntrance"));
    Ext::ControlPanelLoad(ControlPanelLoadExtTypes::AppPopup, true,
                          Show<ControlResponse>("ControlPanelLoad"));
    Ext::ControlPanelShow(ControlPanelExtTypes::PCPopup, false,
                          Show<ControlResponse>("ControlPanelShow"));
    Ext::SendMessageToCurrentRoom("gg", Show<SendMessageResponse>("SendMessageToCurrentRoom"));
    Ext::SendMessageToTargetRoom("gg", 10002, Show<SendMessageResponse>("SendMessageToTargetRoom"));
    // The order matters: the read has to come after the write and before the removal. The found
    // flag is printed beside the value, which tells a missing item from an empty one.
    Ext::SetItem("demo.lastMatch", "won");
    Ext::GetItem("demo.lastMatch", [](bool found, const std::string& value) {
        fmt::print("GetItem -> {} \"{}\"\n", found, value);
    });
    Ext::RemoveItem("demo.lastMatch");

    Ext::ObserverOn("match", ShowEvent("ObserverOn(match)"));
    // Subscribes a second time under the same name and prints the returned value, showing how the
    // facade treats a duplicate. The different label reveals which handler receives an event.
    fmt::print("ObserverOn(match) again -> {}\n",
               Ext::ObserverOn("match", ShowEvent("ObserverOn(match) again")));
    // Must follow the subscription above, which is there to receive this text.
    Ext::ObserverEmit("match", "hello from the demo");
    Ext::OnMessage("notice", ShowEvent("OnMessage(notice)"));
    Ext::OnLayoutChange([](int width, int height, bool landscape) {
        fmt::print("OnLayoutChange event -> {} x {}, landscape {}\n", width, height, landscape);
    });
    // Show adds no "event" of its own, so the label spells it out.
    Ext::OnBarrageChange(Show<BarrageInfo>("OnBarrageChange event"), "", "", 0, 0);

    // The calls from here to the end take no callback, so the demo itself prints nothing for them.
    Ext::LogInfo("host demo: information");
    Ext::LogError("host demo: an error");
    Ext::MutePlay();
    Ext::UnmutePlay();
    Ext::LeadSubscribe();
    Ext::LeadBarrage();
    Ext::OpenFeedbackForm("bug", "demo", "");
    Ext::Logout();
    Ext::SetLayout(true, 0.0f, 0.0f, 1.0f, 1.0f, false, 0, 1.0f);
    Ext::LocalControlPanelVisible("app_panel", true);
}

// Run this after the queue has been drained, or requests whose answers are still queued may be
// counted as waiting. The "two" in the message is fixed text: change it when adding or ending a
// lasting subscription.
void EndAndReport() {
    // The names must match those used when subscribing, and these calls come before PendingCount
    // so that ended subscriptions are not reported as waiting.
    Ext::ObserverOff("match");
    Ext::OffMessage("notice");
    Ext::OffBarrageChange();
    // The layout and chat subscriptions last for the whole run.
    fmt::print(
        "issued {} requests and subscriptions; {} handlers still waiting (two are lasting "
        "subscriptions)\n",
        Ext::LastActionId(), Ext::PendingCount());
}

}  // namespace hostext
