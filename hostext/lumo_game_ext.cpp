/*
 * Links the game to the host app: a request takes a fresh id, stores its handler under that id,
 * then calls the plugin with the id and a static function to answer to. The answer brings the id
 * back, moves to the main thread if it arrived elsewhere, and runs the handler inside Guarded.
 * Handlers sit in dictionaries of one shared State, split by the shape they take: text, code, code
 * with text, or layout. A one-answer handler is removed before it runs, an event handler stays.
 * Storing must precede the plugin call, or an immediate answer would find nothing.
 */
#include "hostext/lumo_game_ext.h"

#include <exception>
#include <utility>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"

namespace hostext {

namespace {

constexpr const char* kTag = "LumoGameExt";

using Plugin = LumoGameExtPlugin;

template <typename T>
T DecodeOrZero(const std::string& text, const char* what) {
    // A failed decode becomes a default-built record, so the callback still runs and the caller is
    // not left waiting. For ControlResponse that means status 0 and an empty msg.
    return framework::JsonDecode<T>(text, kTag, what).value_or(T{});
}

// A caller's callback that throws must not unwind into the host. The message
// is left out: it is the caller's and may quote what it was handed.
template <typename Fn, typename... A>
void Guarded(int requestId, const Fn& fn, A&&... args) {
    // Two catch blocks, because a thrown int or string would pass by the first one. Both log the
    // request id and return normally, so the code that called the handler carries on.
    try {
        fn(std::forward<A>(args)...);
    } catch (const std::exception&) {
        engine::Log::Error(kTag, "Handler Fail|{}", requestId);
    } catch (...) {
        engine::Log::Error(kTag, "Handler Fail|{}", requestId);
    }
}

}  // namespace

LumoGameExt::State& LumoGameExt::S() {
    // Built on first use, so it is ready whichever file asks first. No lock guards it: the host's
    // callbacks hop to the main thread before they touch it, and the request methods, which do not
    // hop, must be called there too.
    static State s;
    return s;
}

int LumoGameExt::NextId() {
    // One counter serves the four dictionaries, which matters most for _stringActions, where text
    // requests, topics and barrage handlers live together. The increment comes first: after id 7
    // this returns 8, and LastActionId then reports 8.
    return ++S()._actionId;
}
int LumoGameExt::LastActionId() {
    return S()._actionId;
}

size_t LumoGameExt::PendingCount() {
    // Counts stored handlers, so live subscriptions are included along with unanswered requests.
    // _topicToActionId is left out because its ids point at handlers already counted in
    // _stringActions. One waiting GetUserInfo plus one ObserverOn topic gives 2.
    const auto& s = S();
    return s._stringActions.size() + s._intActions.size() + s._intAndStringActions.size() +
           s._layoutChangeActions.size();
}

bool LumoGameExt::IsSubscribed(const std::string& name) {
    // Knows names taken through ObserverOn or OnMessage. Layout and barrage subscriptions record
    // no name, so they cannot be found this way.
    return S()._topicToActionId.contains(name);
}

void LumoGameExt::Reset() {
    // Handlers, topic names and the id counter go back to their initial values in one assignment.
    // The plugin is not called, so the host is not told that its subscriptions have lost their
    // handlers here.
    S() = State{};
}

// ---- synchronous getters

std::string LumoGameExt::GetRoomId() {
    // The getters that ask the plugin do so at the moment of the call and return its answer
    // directly, with no id, stored handler or hop to another thread.
    return Plugin::gameExt_Bridge_getRoomId();
}
std::string LumoGameExt::GetExtUUID() {
    return Plugin::gameExt_Bridge_getExtUUID();
}
std::string LumoGameExt::GetExtName() {
    return Plugin::gameExt_Bridge_getExtName();
}
std::string LumoGameExt::GetExtVersion() {
    return Plugin::gameExt_Bridge_getExtVersion();
}
int LumoGameExt::GetExtType() {
    return Plugin::gameExt_Bridge_getExtType();
}
std::string LumoGameExt::GetExtPType() {
    return Plugin::gameExt_Bridge_getExtPType();
}
std::string LumoGameExt::GetHostName() {
    return Plugin::gameExt_Bridge_getHostName();
}
std::string LumoGameExt::GetHostPlatform() {
    return Plugin::gameExt_Bridge_getHostPlatform();
}
bool LumoGameExt::IsMobilePlatform() {
    return true;
}
std::string LumoGameExt::GetHostVersion() {
    return Plugin::gameExt_Bridge_getHostVersion();
}
int LumoGameExt::GetLumoUid() {
    return Plugin::gameExt_Bridge_getLumoUid();
}
int LumoGameExt::GetLoginLumoUid() {
    return Plugin::gameExt_Bridge_getLoginLumoUid();
}
int LumoGameExt::GetForegroundState() {
    return Plugin::gameExt_Bridge_getForegroundState();
}
int LumoGameExt::GetAppearState() {
    return Plugin::gameExt_Bridge_getAppearState();
}
std::string LumoGameExt::GetUserNickName() {
    return Plugin::gameExt_Bridge_getUserNickName();
}
std::string LumoGameExt::GetUserAvatarUrl() {
    return Plugin::gameExt_Bridge_getUserAvatarUrl();
}
int LumoGameExt::GetUserLevel() {
    return Plugin::gameExt_Bridge_getUserLevel();
}
std::string LumoGameExt::GetUserSex() {
    return Plugin::gameExt_Bridge_getUserSex();
}

// ---- requests answered with text

template <typename T>
void LumoGameExt::TextRequest(const char* fn, void (*bridge)(int, HostStringCallback),
                              Callback<T> cb) {
    // Checked at the call, because an empty callback would otherwise fail when the answer arrives,
    // far from the code that passed it.
    TB_ASSERT(cb, "a host request needs a callback");
    const int id = NextId();
    // The record type is fixed inside the lambda while the stored handler takes plain text, so
    // requests for different records can share one dictionary. fn is kept as a bare pointer and
    // must outlive the request; the callers pass string literals.
    S()._stringActions[id] = [cb = std::move(cb), fn](const std::string& text) {
        cb(DecodeOrZero<T>(text, fn));
    };
    bridge(id, &_IdAndStringCallback);
}

namespace {

// An empty answer is the host's way of saying the lookup failed; text that
// does not decode is a failure too.
template <typename T>
std::function<void(const std::string&)> LookupHandler(LumoGameExt::LookupCallback<T> cb,
                                                      const char* fn) {
    return [cb = std::move(cb), fn](const std::string& text) {
        // Tested before decoding, so the host's normal "not found" answer does not go through the
        // decoder as if it were broken text.
        if (text.empty()) {
            cb(false, std::nullopt);
            return;
        }
        auto record = framework::JsonDecode<T>(text, kTag, fn);
        const bool ok = record.has_value();
        // The flag mirrors has_value, so a caller that sees true may dereference the record.
        // Undecodable text gives false and an empty optional, the same pair as an empty answer.
        cb(ok, record);
    };
}

}  // namespace

void LumoGameExt::GetExtInfo(Callback<ExtInfo> cb) {
    // The type of cb selects the record to decode into. The name string labels the decode and is
    // not sent to the host.
    TextRequest("GetExtInfo", &Plugin::gameExt_Bridge_getExtInfo, std::move(cb));
}

void LumoGameExt::GetMoreUserInfo(LookupCallback<AdvanceUserInfo> cb) {
    TB_ASSERT(cb, "a host request needs a callback");
    const int id = NextId();
    // TextRequest would turn a failure into a default record; LookupHandler keeps the failure
    // visible to the caller.
    S()._stringActions[id] = LookupHandler(std::move(cb), "GetMoreUserInfo");
    Plugin::gameExt_Bridge_getMoreUserInfo(id, &_IdAndStringCallback);
}

void LumoGameExt::GetUserInfo(LookupCallback<UserInfo> cb) {
    TB_ASSERT(cb, "a host request needs a callback");
    const int id = NextId();
    S()._stringActions[id] = LookupHandler(std::move(cb), "GetUserInfo");
    Plugin::gameExt_Bridge_getUserInfo(id, &_IdAndStringCallback);
}

void LumoGameExt::GetViewerLatencyMode(Callback<ViewerLatencyModeInfo> cb) {
    TextRequest("GetViewerLatencyMode", &Plugin::gameExt_Bridge_getViewerLatencyMode,
                std::move(cb));
}
void LumoGameExt::GetStreamerInfo(Callback<StreamerInfo> cb) {
    TextRequest("GetStreamerInfo", &Plugin::gameExt_Bridge_getStreamerInfo, std::move(cb));
}

void LumoGameExt::GetGiftConfig(Callback<std::vector<GiftConfig>> cb) {
    TB_ASSERT(cb, "a host request needs a callback");
    const int id = NextId();
    S()._stringActions[id] = [cb = std::move(cb)](const std::string& text) {
        // The answer is an array, so FromJson is given the element type and returns the whole
        // vector. DecodeOrZero is not used here, since it works on one record type.
        cb(framework::JsonHelper::FromJson<GiftConfig>(text));
    };
    Plugin::gameExt_Bridge_getGiftConfig(id, &_IdAndStringCallback);
}

void LumoGameExt::GetHostInfo(Callback<HostInfo> cb) {
    TextRequest("GetHostInfo", &Plugin::gameExt_Bridge_getHostInfo, std::move(cb));
}
void LumoGameExt::GetLiveRoomBarrageFeatureInfo(Callback<BarrageFeatureInfo> cb) {
    TextRequest("GetLiveRoomBarrageFeatureInfo",
                &Plugin::gameExt_Bridge_getLiveRoomBarrageFeatureInfo, std::move(cb));
}
void LumoGameExt::GetLiveRoomEffectFeatureInfo(Callback<EffectFeatureInfo> cb) {
    TextRequest("GetLiveRoomEffectFeatureInfo",
                &Plugin::gameExt_Bridge_getLiveRoomEffectFeatureInfo, std::move(cb));
}
void LumoGameExt::GetLiveRoomPlayerFeatureInfo(Callback<PlayerFeatureInfo> cb) {
    TextRequest("GetLiveRoomPlayerFeatureInfo",
                &Plugin::gameExt_Bridge_getLiveRoomPlayerFeatureInfo, std::move(cb));
}
void LumoGameExt::GetLiveRoomUIFeatureInfo(Callback<UIFeatureInfo> cb) {
    TextRequest("GetLiveRoomUIFeatureInfo", &Plugin::gameExt_Bridge_getLiveRoomUIFeatureInfo,
                std::move(cb));
}
void LumoGameExt::GetLiveRoomStreamFeatureInfo(Callback<StreamFeatureInfo> cb) {
    TextRequest("GetLiveRoomStreamFeatureInfo",
                &Plugin::gameExt_Bridge_getLiveRoomStreamFeatureInfo, std::move(cb));
}
void LumoGameExt::GetLiveRoomOrientationFeatureInfo(Callback<OrientationFeatureInfo> cb) {
    TextRequest("GetLiveRoomOrientationFeatureInfo",
                &Plugin::gameExt_Bridge_getLiveRoomOrientationFeatureInfo, std::move(cb));
}

void LumoGameExt::GetToken(StringCallback cb) {
    TB_ASSERT(cb, "a host request needs a callback");
    const int id = NextId();
    // The caller's callback is stored as it is, so the host's text reaches it unchanged, an empty
    // one included, and nothing here logs it.
    S()._stringActions[id] = std::move(cb);
    Plugin::gameExt_Bridge_getToken(id, &_IdAndStringCallback);
}

void LumoGameExt::GetLiveInfo(Callback<LiveInfo> cb) {
    TextRequest("GetLiveInfo", &Plugin::gameExt_Bridge_getLiveInfo, std::move(cb));
}
void LumoGameExt::GetSubscriberSummary(Callback<SubscriberSummary> cb) {
    TextRequest("GetSubscriberSummary", &Plugin::gameExt_Bridge_getSubscriberSummary,
                std::move(cb));
}
void LumoGameExt::GetInitialParam(Callback<ExtInitialParam> cb) {
    TextRequest("GetInitialParam", &Plugin::gameExt_Bridge_getInitialParam, std::move(cb));
}
void LumoGameExt::GetTid(Callback<TidResp> cb) {
    // The record carries members that IsSecretMember lists, so callers who want to print it should
    // go through ShowRecord.
    TextRequest("GetTid", &Plugin::gameExt_Bridge_getTid, std::move(cb));
}
void LumoGameExt::CurrentChannelInfo(Callback<RespChannelInfo> cb) {
    TextRequest("CurrentChannelInfo", &Plugin::gameExt_Bridge_currentChannelInfo, std::move(cb));
}

// ---- requests answered with a code

void LumoGameExt::CodeRequest(ResultCallback cb,
                              const std::function<void(int, HostIntCallback)>& call) {
    TB_ASSERT(cb, "a host request needs a callback");
    const int id = NextId();
    // 1 is the one success code. 0, 2 and -1 all reach the caller as false, and the number itself
    // is not passed on.
    S()._intActions[id] = [cb = std::move(cb)](int code) { cb(code == 1); };
    // Runs call before returning, which is what lets the callers capture their arguments by
    // reference. Storing call for later would leave those references dangling.
    call(id, &_IdAndIntCallback);
}

std::string LumoGameExt::StatusWord(bool isPlaying) {
    // True means playing, which also settles how to read parameters named like isPlayOrPause: true
    // plays, false pauses.
    return isPlaying ? "playing" : "paused";
}
std::string LumoGameExt::OrientationWord(bool isLandscape) {
    return isLandscape ? "landscape" : "portrait";
}

std::string LumoGameExt::DisplayModeWord(PlayerDisplayMode mode) {
    // Default leaves the switch and shares the last return, so a value cast from an unlisted
    // number gives "default" too. With no default label, a compiler can warn when a new mode is
    // not handled.
    switch (mode) {
        case PlayerDisplayMode::Stretch:
            return "stretch";
        case PlayerDisplayMode::Cover:
            return "cover";
        case PlayerDisplayMode::Default:
            break;
    }
    return "default";
}

void LumoGameExt::SetViewerLatencyMode(int mode, ResultCallback cb) {
    // done is the _IdAndIntCallback that CodeRequest supplies. Passing it on together with id is
    // what leads the host's answer back to this cb.
    CodeRequest(std::move(cb), [&](int id, HostIntCallback done) {
        Plugin::gameExt_Bridge_setViewerLatencyMode(id, mode, done);
    });
}

void LumoGameExt::SetLiveRoomBarrageFeature(bool enable, ResultCallback cb) {
    CodeRequest(std::move(cb), [&](int id, HostIntCallback done) {
        Plugin::gameExt_Bridge_setLiveRoomBarrageFeature(id, enable, done);
    });
}

void LumoGameExt::SetLiveRoomEffectFeature(bool giftEffectEnable, bool nobleEffectEnable,
                                           ResultCallback cb) {
    // The two flags have the same type, so their order is the one thing that keeps gift and noble
    // effects apart.
    CodeRequest(std::move(cb), [&](int id, HostIntCallback done) {
        Plugin::gameExt_Bridge_setLiveRoomEffectFeature(id, giftEffectEnable, nobleEffectEnable,
                                                        done);
    });
}

void LumoGameExt::SetLiveRoomPlayerFeature(bool isPlayOrPause, PlayerDisplayMode displayMode,
                                           ResultCallback cb) {
    // The plugin takes words, so false with Cover goes out as "paused" and "cover". The temporary
    // strings live until the plugin call returns; nothing on this side keeps them.
    CodeRequest(std::move(cb), [&](int id, HostIntCallback done) {
        Plugin::gameExt_Bridge_setLiveRoomPlayerFeature(id, StatusWord(isPlayOrPause),
                                                        DisplayModeWord(displayMode), done);
    });
}

void LumoGameExt::SetLiveRoomUIFeature(bool activated, ResultCallback cb) {
    CodeRequest(std::move(cb), [&](int id, HostIntCallback done) {
        Plugin::gameExt_Bridge_setLiveRoomUIFeature(id, activated, done);
    });
}

void LumoGameExt::SetLiveRoomStreamFeature(bool isVideoStreamPlayOrPause,
                                           bool isAudioStreamPlayOrPause, ResultCallback cb) {
    // Video and audio are turned into words separately: true and false send "playing" for video
    // and "paused" for audio.
    CodeRequest(std::move(cb), [&](int id, HostIntCallback done) {
        Plugin::gameExt_Bridge_setLiveRoomStreamFeature(id, StatusWord(isVideoStreamPlayOrPause),
                                                        StatusWord(isAudioStreamPlayOrPause), done);
    });
}

void LumoGameExt::SetLiveRoomOrientationFeature(bool isLandscape, bool locked, ResultCallback cb) {
    // The orientation becomes a word while locked stays a bool: true and false send "landscape"
    // and false.
    CodeRequest(std::move(cb), [&](int id, HostIntCallback done) {
        Plugin::gameExt_Bridge_setLiveRoomOrientationFeature(id, OrientationWord(isLandscape),
                                                             locked, done);
    });
}

void LumoGameExt::Share(const std::string& platform, const std::string& title,
                        const std::string& content, const std::string& shareUrl,
                        const std::string& imageUrl, const std::string& imageData,
                        const std::string& miniprogramUrl, int mediaType, ResultCallback cb) {
    // Seven neighbouring arguments are strings, so a swapped pair would compile without complaint.
    // Keep them in the plugin's order when changing this call.
    CodeRequest(std::move(cb), [&](int id, HostIntCallback done) {
        Plugin::gameExt_Bridge_share(id, platform, title, content, shareUrl, imageUrl, imageData,
                                     miniprogramUrl, mediaType, done);
    });
}

void LumoGameExt::GetSubscribeInfo(ResultCallback cb) {
    // Named like a getter but answered with a code, so the caller learns a yes or no and receives
    // no record.
    CodeRequest(std::move(cb), [&](int id, HostIntCallback done) {
        Plugin::gameExt_Bridge_getSubscribeInfo(id, done);
    });
}

void LumoGameExt::SendGift(int giftId, int giftCount, bool useSelectMic,
                           const std::string& sourceType, ResultCallback cb) {
    CodeRequest(std::move(cb), [&](int id, HostIntCallback done) {
        Plugin::gameExt_Bridge_sendGift(id, giftId, giftCount, useSelectMic, sourceType, done);
    });
}

void LumoGameExt::AdvancedSendGift(int giftId, int giftCount, bool useSelectMic,
                                   const std::string& sourceType, ResultCallback cb) {
    // Takes the same arguments and gives the same kind of answer as SendGift, but through a
    // different plugin function.
    CodeRequest(std::move(cb), [&](int id, HostIntCallback done) {
        Plugin::gameExt_Bridge_advancedSendGift(id, giftId, giftCount, useSelectMic, sourceType,
                                                done);
    });
}

void LumoGameExt::OpenUrl(const std::string& openUrl, ResultCallback cb) {
    CodeRequest(std::move(cb), [&](int id, HostIntCallback done) {
        Plugin::gameExt_Bridge_openUrl(id, openUrl, done);
    });
}

void LumoGameExt::ReportText(const std::string& text, ResultCallback cb) {
    CodeRequest(std::move(cb), [&](int id, HostIntCallback done) {
        Plugin::gameExt_Bridge_reportText(id, text, done);
    });
}

void LumoGameExt::ShowLogin(ResultCallback cb) {
    CodeRequest(std::move(cb),
                [&](int id, HostIntCallback done) { Plugin::gameExt_Bridge_showLogin(id, done); });
}

// ---- requests answered with a code and text

std::string LumoGameExt::ExtTypesWord(ControlEntranceExtTypes type) {
    // The enum type picks the overload, so a popup value cannot be passed where an entrance value
    // is expected. PCPanel shares the last return with any unlisted value.
    switch (type) {
        case ControlEntranceExtTypes::WebVideoCom:
            return "web_video_com";
        case ControlEntranceExtTypes::AppPanel:
            return "app_panel";
        case ControlEntranceExtTypes::PCPanel:
            break;
    }
    return "pc_panel";
}

std::string LumoGameExt::ExtTypesWord(ControlPanelLoadExtTypes type) {
    // The popup words. An unlisted value ends as "pc_popup" here, while the entrance overload
    // above ends as "pc_panel".
    switch (type) {
        case ControlPanelLoadExtTypes::WebPopup:
            return "web_popup";
        case ControlPanelLoadExtTypes::AppPopup:
            return "app_popup";
        case ControlPanelLoadExtTypes::ZSAnchorPopup:
            return "zs_anchor_popup";
        case ControlPanelLoadExtTypes::PCPopup:
            break;
    }
    return "pc_popup";
}

std::string LumoGameExt::ExtTypesWord(ControlPanelExtTypes type) {
    // Accepts the three entrance words and the four load words together. A word changed in one of
    // the other overloads has to change here as well, or the same panel would get two spellings.
    switch (type) {
        case ControlPanelExtTypes::WebPopup:
            return "web_popup";
        case ControlPanelExtTypes::AppPopup:
            return "app_popup";
        case ControlPanelExtTypes::ZSAnchorPopup:
            return "zs_anchor_popup";
        case ControlPanelExtTypes::WebVideoCom:
            return "web_video_com";
        case ControlPanelExtTypes::AppPanel:
            return "app_panel";
        case ControlPanelExtTypes::PCPanel:
            return "pc_panel";
        case ControlPanelExtTypes::PCPopup:
            break;
    }
    return "pc_popup";
}

template <typename Request>
std::string LumoGameExt::WriteRequest(const Request& request) {
    // The request's field table supplies the keys. ControlEntrance with AppPanel and true yields
    // an object whose key is "controlEntrance" and whose param holds extTypes "app_panel" and
    // visible true.
    Json j;
    framework::JsonWrite(j, request);
    return framework::JsonDump(j);
}

template <typename Response>
void LumoGameExt::CommonOperate(const char* operation, const std::string& request,
                                Callback<Response> cb) {
    TB_ASSERT(cb, "a host request needs a callback");
    const int id = NextId();
    // operation is kept as a pointer until the answer comes, so it must live that long; the
    // callers pass literals. It labels the decode, while the host is told the operation by the key
    // inside request.
    S()._intAndStringActions[id] = [cb = std::move(cb), operation](int code,
                                                                   const std::string& text) {
        // Any code but 1 is a failure whatever the text says.
        cb(code == 1 ? DecodeOrZero<Response>(text, operation) : Response{});
    };
    // Takes the code-and-text callback because the handler was stored in _intAndStringActions.
    // Another callback would search a different dictionary and the answer would be lost.
    Plugin::gameExt_Bridge_commonOperate(id, request, &_IdWithIntAndStringCallback);
}

void LumoGameExt::ControlEntrance(ControlEntranceExtTypes type, bool visible,
                                  Callback<ControlResponse> cb) {
    // Two spellings are in use: "ControlEntrance" stays on this side as a label, and
    // "controlEntrance" is written into the request for the host.
    CommonOperate("ControlEntrance",
                  WriteRequest(ControlRequest{"controlEntrance", {ExtTypesWord(type), visible}}),
                  std::move(cb));
}

void LumoGameExt::ControlPanelLoad(ControlPanelLoadExtTypes type, bool visible,
                                   Callback<ControlResponse> cb) {
    CommonOperate("ControlPanelLoad",
                  WriteRequest(ControlRequest{"controlPanelLoad", {ExtTypesWord(type), visible}}),
                  std::move(cb));
}

void LumoGameExt::ControlPanelShow(ControlPanelExtTypes type, bool visible,
                                   Callback<ControlResponse> cb) {
    // Load and show share popup words such as "web_popup", so the key is what separates the two
    // requests.
    CommonOperate("ControlPanelShow",
                  WriteRequest(ControlRequest{"controlPanelShow", {ExtTypesWord(type), visible}}),
                  std::move(cb));
}

void LumoGameExt::SendMessageToCurrentRoom(const std::string& message,
                                           Callback<SendMessageResponse> cb) {
    // The room is written as 0 because none is named; the key "sendUserMessage" marks the form for
    // the current room.
    CommonOperate("SendMessageToCurrentRoom",
                  WriteRequest(SendMessageOperateRequest{"sendUserMessage", {message, 0}}),
                  std::move(cb));
}

void LumoGameExt::SendMessageToTargetRoom(const std::string& message, int roomId,
                                          Callback<SendMessageResponse> cb) {
    // Uses its own key, so roomId 0 here still produces a different request from
    // SendMessageToCurrentRoom.
    CommonOperate("SendMessageToTargetRoom",
                  WriteRequest(SendMessageOperateRequest{"sendRoomMessage", {message, roomId}}),
                  std::move(cb));
}

void LumoGameExt::GetItem(const std::string& key, ItemCallback cb) {
    TB_ASSERT(cb, "a host request needs a callback");
    const int id = NextId();
    S()._intAndStringActions[id] = [cb = std::move(cb)](int code, const std::string& text) {
        // The text is handed over on failure too, so check the flag first. Code 1 with empty text
        // gives true and "", which sets an empty item apart from a failed read.
        cb(code == 1, text);
    };
    Plugin::gameExt_Bridge_getItem(id, key, &_IdWithIntAndStringCallback);
}

// ---- subscriptions

bool LumoGameExt::Subscribe(const char* operation, const std::string& topic, StringCallback cb) {
    TB_ASSERT(cb, "a subscription needs a callback");
    // Refused before an id is taken, so the first handler stays in place and the new one is
    // dropped. ObserverOn and OnMessage share this table, so a name held through one is also
    // refused by the other until it is removed.
    if (S()._topicToActionId.contains(topic)) {
        engine::Log::Warning(kTag, "{} Fail|already subscribed: {}", operation, topic);
        return false;
    }
    const int id = NextId();
    S()._stringActions[id] = std::move(cb);
    // Callers unsubscribe by name while the host sends events by id; this entry joins the two.
    S()._topicToActionId[topic] = id;
    // Compared as string_view, because == on two char pointers would compare addresses. Any
    // operation other than "ObserverOn" takes the message path.
    if (std::string_view(operation) == "ObserverOn") {
        Plugin::gameExt_Bridge_observerOn(id, topic, &_ObserverOn);
    } else {
        Plugin::gameExt_Bridge_onMessage(id, topic, &_OnMessage);
    }
    return true;
}

void LumoGameExt::Unsubscribe(const std::string& name) {
    auto it = S()._topicToActionId.find(name);
    // An unknown name is not an error, so unsubscribing twice does nothing the second time.
    if (it == S()._topicToActionId.end()) return;
    // The handler goes first because its id is read from the entry that the next line destroys.
    S()._stringActions.erase(it->second);
    S()._topicToActionId.erase(it);
}

bool LumoGameExt::ObserverOn(const std::string& topic, StringCallback cb) {
    return Subscribe("ObserverOn", topic, std::move(cb));
}

void LumoGameExt::ObserverOff(const std::string& topic) {
    // The handler is dropped before the host is told, so an event already waiting for the main
    // thread finds nothing to run. The host is told even if the name was not subscribed here.
    Unsubscribe(topic);
    Plugin::gameExt_Bridge_observerOff(topic);
}

bool LumoGameExt::OnMessage(const std::string& topic, StringCallback cb) {
    // False means the name was already taken, in which case cb is discarded and will not run.
    return Subscribe("OnMessage", topic, std::move(cb));
}

void LumoGameExt::OffMessage(const std::string& funcName) {
    // Works by the name given to OnMessage, and clears this side before the host's side, as
    // ObserverOff does.
    Unsubscribe(funcName);
    Plugin::gameExt_Bridge_offMessage(funcName);
}

void LumoGameExt::OnLayoutChange(LayoutCallback cb) {
    TB_ASSERT(cb, "a subscription needs a callback");
    const int id = NextId();
    // Has its own dictionary because the handler takes width, height and orientation instead of
    // text. No name is recorded, so a second call adds a second handler and is not refused.
    S()._layoutChangeActions[id] = std::move(cb);
    Plugin::gameExt_Bridge_onLayoutChange(id, &_OnLayoutChange);
}

void LumoGameExt::OnBarrageChange(Callback<BarrageInfo> cb, const std::string& filterSendNick,
                                  const std::string& filterContent, int filterNobleLevel,
                                  int filterFansLevel) {
    TB_ASSERT(cb, "a subscription needs a callback");
    const int id = NextId();
    // An event that does not decode is dropped: an empty chat line is no news.
    S()._stringActions[id] = [cb = std::move(cb)](const std::string& text) {
        // Unlike DecodeOrZero, this leaves the callback uncalled on failure. The subscription
        // stays, so the next event that decodes still gets through.
        if (auto info = framework::JsonDecode<BarrageInfo>(text, kTag, "OnBarrageChange"))
            cb(*info);
    };
    // The four filters go to the host as given; events that come back are not tested against them
    // here.
    Plugin::gameExt_Bridge_onBarrageChange(id, &_OnBarrageChange, filterSendNick, filterContent,
                                           filterNobleLevel, filterFansLevel);
}

void LumoGameExt::OffBarrageChange() {
    Plugin::gameExt_Bridge_offBarrageChange();
}

// ---- one-way calls

void LumoGameExt::LogInfo(const std::string& msg) {
    // The one-way calls store no handler and take no id, so there is no answer to wait for and
    // PendingCount does not change.
    Plugin::gameExt_Bridge_logInfo(msg);
}
void LumoGameExt::LogError(const std::string& msg) {
    Plugin::gameExt_Bridge_logError(msg);
}
void LumoGameExt::MutePlay() {
    Plugin::gameExt_Bridge_mutePlay();
}
void LumoGameExt::UnmutePlay() {
    Plugin::gameExt_Bridge_unmutePlay();
}
void LumoGameExt::LeadSubscribe() {
    Plugin::gameExt_Bridge_leadSubscribe();
}
void LumoGameExt::LeadBarrage() {
    Plugin::gameExt_Bridge_leadBarrage();
}
void LumoGameExt::OpenFeedbackForm(const std::string& type, const std::string& content,
                                   const std::string& param) {
    Plugin::gameExt_Bridge_openFeedbackForm(type, content, param);
}
void LumoGameExt::ObserverEmit(const std::string& topic, const std::string& message) {
    Plugin::gameExt_Bridge_observerEmit(topic, message);
}
void LumoGameExt::SetItem(const std::string& key, const std::string& value) {
    // The counterpart of GetItem, but with no callback, so the caller gets no word on whether the
    // value was stored.
    Plugin::gameExt_Bridge_setItem(key, value);
}
void LumoGameExt::RemoveItem(const std::string& key) {
    Plugin::gameExt_Bridge_removeItem(key);
}
void LumoGameExt::Logout() {
    Plugin::gameExt_Bridge_logout();
}
void LumoGameExt::SetLayout(bool visible, float x, float y, float width, float height, bool animate,
                            int duration, float alpha) {
    // x, y, width and height share one type, so position in the list is what tells them apart.
    Plugin::gameExt_Bridge_setLayout(visible, x, y, width, height, animate, duration, alpha);
}
void LumoGameExt::LocalControlPanelVisible(const std::string& extType, bool visible) {
    Plugin::gameExt_Bridge_localControlPanelVisible(extType, visible);
}

// ---- the host's callbacks
//
// NOTE: the handler is taken out of (one-answer) or copied from (events) its
// dictionary before it runs: a handler may issue requests or end its own
// subscription, which changes the dictionary under it.

void LumoGameExt::_IdAndStringCallback(int requestId, const std::string& value) {
    if (!engine::MainThread::IsCurrent()) {
        // value is captured by copy, since the host's string may be gone when the task runs. The
        // task calls this same function, which then finds itself on the main thread and carries on
        // below.
        engine::MainThread::Post([requestId, value] { _IdAndStringCallback(requestId, value); });
        return;
    }
    auto& actions = S()._stringActions;
    auto it = actions.find(requestId);
    // No entry means that the request was already answered or the state was reset. Returning here
    // turns a second answer to one request into a no-op.
    if (it == actions.end()) return;
    // Moving takes the handler's captures along, so erasing the entry cannot destroy what is about
    // to run.
    auto handler = std::move(it->second);
    actions.erase(it);
    Guarded(requestId, handler, value);
}

void LumoGameExt::_IdAndIntCallback(int requestId, int value) {
    if (!engine::MainThread::IsCurrent()) {
        engine::MainThread::Post([requestId, value] { _IdAndIntCallback(requestId, value); });
        return;
    }
    // The id does not say which dictionary to search; the callback given to the host does. A
    // request must therefore pass the callback that matches the place where its handler is stored.
    auto& actions = S()._intActions;
    auto it = actions.find(requestId);
    if (it == actions.end()) return;
    auto handler = std::move(it->second);
    actions.erase(it);
    Guarded(requestId, handler, value);
}

void LumoGameExt::_IdWithIntAndStringCallback(int requestId, int intVal, const std::string& value) {
    if (!engine::MainThread::IsCurrent()) {
        engine::MainThread::Post(
            [requestId, intVal, value] { _IdWithIntAndStringCallback(requestId, intVal, value); });
        return;
    }
    auto& actions = S()._intAndStringActions;
    auto it = actions.find(requestId);
    if (it == actions.end()) return;
    auto handler = std::move(it->second);
    actions.erase(it);
    // The code goes through unjudged: CommonOperate and GetItem test it for 1 in their own
    // handlers.
    Guarded(requestId, handler, intVal, value);
}

void LumoGameExt::EventCallback(int requestId, const std::string& value) {
    // Does no thread check of its own, so callers must already be on the main thread; the three
    // event callbacks that use it hop first.
    auto& actions = S()._stringActions;
    auto it = actions.find(requestId);
    if (it == actions.end()) return;
    // The entry stays for the next event. A change the handler makes to something it captured by
    // value is lost with this copy, so lasting state belongs behind a pointer or reference.
    auto handler = it->second;
    Guarded(requestId, handler, value);
}

void LumoGameExt::_ObserverOn(int requestId, const std::string& value) {
    if (!engine::MainThread::IsCurrent()) {
        // The lookup happens after the hop, so a topic removed in the meantime means the event is
        // dropped.
        engine::MainThread::Post([requestId, value] { _ObserverOn(requestId, value); });
        return;
    }
    EventCallback(requestId, value);
}

void LumoGameExt::_OnMessage(int requestId, const std::string& value) {
    if (!engine::MainThread::IsCurrent()) {
        engine::MainThread::Post([requestId, value] { _OnMessage(requestId, value); });
        return;
    }
    EventCallback(requestId, value);
}

void LumoGameExt::_OnBarrageChange(int requestId, const std::string& value) {
    if (!engine::MainThread::IsCurrent()) {
        engine::MainThread::Post([requestId, value] { _OnBarrageChange(requestId, value); });
        return;
    }
    // Barrage handlers live in _stringActions beside the topic handlers, so the same path serves
    // them; decoding happens inside the stored handler.
    EventCallback(requestId, value);
}

void LumoGameExt::_OnLayoutChange(int requestId, const std::string& value) {
    if (!engine::MainThread::IsCurrent()) {
        engine::MainThread::Post([requestId, value] { _OnLayoutChange(requestId, value); });
        return;
    }
    // Cannot use EventCallback: layout handlers sit in a separate dictionary and take three
    // values, so the text is decoded here. The lookup comes first, which spares decoding for an id
    // nobody holds.
    auto& actions = S()._layoutChangeActions;
    auto it = actions.find(requestId);
    if (it == actions.end()) return;
    // A layout that does not decode is dropped: zero sizes would be a lie.
    auto layout = framework::JsonDecode<LayoutInfo>(value, kTag, "OnLayoutChange");
    if (!layout) return;
    auto handler = it->second;
    // Width 1080, height 1920 and false arrive as those three arguments. The orientation flag is
    // the host's own value and is not worked out from the sizes.
    Guarded(requestId, handler, layout->screenWidth, layout->screenHeight, layout->isLandscape);
}

}  // namespace hostext
