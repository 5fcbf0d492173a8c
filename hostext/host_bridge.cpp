/*
 * Turns each static function of LumoGameExtPlugin into one call on the HostBridge in force, naming
 * the operation by its text and packing its arguments into a JSON array in parameter order. That
 * bridge sits in a single process-wide slot, filled with the default on first use and replaced by
 * Install. The base HostBridge methods are here too: they return fixed values, write the two log
 * calls to the engine log and leave requests and subscriptions unanswered. The facade keeps no
 * record of request ids, callbacks or topics, so matching answers to callers is left to whoever
 * passes the id and callback.
 */
#include "hostext/host_bridge.h"

#include "engine/core/log.h"

namespace hostext {

namespace {

// Holds the one bridge slot. As a function-local static it is built on first use, so a call made
// during static initialisation elsewhere still finds a bridge. Both Install and Bridge go through
// it.
std::unique_ptr<HostBridge>& Installed() {
    static std::unique_ptr<HostBridge> bridge = DefaultHostBridge();
    return bridge;
}

}  // namespace

// The stub's answers for the text getters. Names are matched exactly, and a name it does not know
// gives an empty string with no error, so a misspelt name looks like a missing value.
std::string HostBridge::StringValue(std::string_view fn) {
    if (fn == "getExtPType") return "mock";
    if (fn == "getUserSex") return "男";
    return "";
}

// A user level of -1 sets the stub's answer apart from a real level 0. Every other name gives 0,
// known or not.
int HostBridge::IntValue(std::string_view fn) {
    return fn == "getUserLevel" ? -1 : 0;
}

// The three request stubs drop the callback without calling it, so a handler filed under the
// request id goes on waiting. Code that must see an answer needs a bridge that overrides these.
void HostBridge::TextRequest(std::string_view, int, const Json&, HostStringCallback) {}
void HostBridge::CodeRequest(std::string_view, int, const Json&, HostIntCallback) {}
void HostBridge::CodeAndTextRequest(std::string_view, int, const Json&, HostIntAndStringCallback) {}
// Accepts the subscription and sends no events; the caller gets no sign of this, as the function
// returns nothing.
void HostBridge::Subscribe(std::string_view, int, const Json&, HostStringCallback) {}

// Only the two log operations have an effect in the stub; others, such as setItem or mutePlay, are
// ignored. The empty check must come before args[0], since indexing past the end of a const JSON
// array is undefined, and the string check must come before get_ref, which throws on another type.
// A log call that fails either check writes nothing.
void HostBridge::Call(std::string_view fn, const Json& args) {
    if (fn == "logInfo" && !args.empty() && args[0].is_string()) {
        // The message is passed as a value for "{}" and not as the format itself, so braces inside
        // it are printed as they are.
        engine::Log::Info("LumoGameExt", "{}", args[0].get_ref<const std::string&>());
    } else if (fn == "logError" && !args.empty() && args[0].is_string()) {
        // Errors go out at the Info level too, told apart only by the prefix: "disk full" is
        // logged as "Error: disk full".
        engine::Log::Info("LumoGameExt", "Error: {}", args[0].get_ref<const std::string&>());
    }
}

// The stub has nothing to set up; a bridge that needs a start step overrides this.
void HostBridge::GameExtInit() {}

// Takes ownership and destroys the bridge that was in force, so references from Bridge() taken
// earlier dangle afterwards, and a bridge must not call this from one of its own methods.
// Subscriptions made on the old bridge are not carried over. If this is the first use of the slot,
// the default is still built once and then replaced.
void LumoGameExtPlugin::Install(std::unique_ptr<HostBridge> bridge) {
    Installed() = bridge ? std::move(bridge) : DefaultHostBridge();
}

// Dereferences without a check, which relies on DefaultHostBridge never returning null; Install
// already swaps a null argument for the default. Fetch the bridge anew for each call and do not
// store the reference.
HostBridge& LumoGameExtPlugin::Bridge() {
    return *Installed();
}

// Goes to whichever bridge is in force at that moment; a bridge installed later is not initialised
// by Install.
void LumoGameExtPlugin::GameExtInit() {
    Bridge().GameExtInit();
}

// The text getters return at once and take no request id. The name passed on is the function's own
// without the gameExt_Bridge_ prefix, and it must stay exact because bridges choose their answer
// by comparing it.
std::string LumoGameExtPlugin::gameExt_Bridge_getRoomId() {
    return Bridge().StringValue("getRoomId");
}
std::string LumoGameExtPlugin::gameExt_Bridge_getExtUUID() {
    return Bridge().StringValue("getExtUUID");
}
std::string LumoGameExtPlugin::gameExt_Bridge_getExtName() {
    return Bridge().StringValue("getExtName");
}
std::string LumoGameExtPlugin::gameExt_Bridge_getExtVersion() {
    return Bridge().StringValue("getExtVersion");
}
// One of the two text getters that are not empty under the stub: it gives "mock".
std::string LumoGameExtPlugin::gameExt_Bridge_getExtPType() {
    return Bridge().StringValue("getExtPType");
}
std::string LumoGameExtPlugin::gameExt_Bridge_getHostName() {
    return Bridge().StringValue("getHostName");
}
std::string LumoGameExtPlugin::gameExt_Bridge_getHostPlatform() {
    return Bridge().StringValue("getHostPlatform");
}
std::string LumoGameExtPlugin::gameExt_Bridge_getHostVersion() {
    return Bridge().StringValue("getHostVersion");
}
std::string LumoGameExtPlugin::gameExt_Bridge_getUserNickName() {
    return Bridge().StringValue("getUserNickName");
}
std::string LumoGameExtPlugin::gameExt_Bridge_getUserAvatarUrl() {
    return Bridge().StringValue("getUserAvatarUrl");
}
// The stub answers with the Chinese word for male, so callers should expect a word here and not a
// number.
std::string LumoGameExtPlugin::gameExt_Bridge_getUserSex() {
    return Bridge().StringValue("getUserSex");
}
// The integer getters work like the text ones but through IntValue, where 0 may mean a real zero
// or a name the bridge does not know.
int LumoGameExtPlugin::gameExt_Bridge_getExtType() {
    return Bridge().IntValue("getExtType");
}
int LumoGameExtPlugin::gameExt_Bridge_getLumoUid() {
    return Bridge().IntValue("getLumoUid");
}
int LumoGameExtPlugin::gameExt_Bridge_getLoginLumoUid() {
    return Bridge().IntValue("getLoginLumoUid");
}
int LumoGameExtPlugin::gameExt_Bridge_getForegroundState() {
    return Bridge().IntValue("getForegroundState");
}
int LumoGameExtPlugin::gameExt_Bridge_getAppearState() {
    return Bridge().IntValue("getAppearState");
}
// Gives -1 under the stub, so callers must cope with a negative level.
int LumoGameExtPlugin::gameExt_Bridge_getUserLevel() {
    return Bridge().IntValue("getUserLevel");
}

// Pattern for the text requests: the id and callback pass through unchanged, and an operation
// without arguments sends an empty array, not null, so a bridge can treat args as an array in all
// cases. The callback is a plain function pointer that can capture nothing, which makes the id the
// only link from an answer to its caller.
void LumoGameExtPlugin::gameExt_Bridge_getExtInfo(int requestId, HostStringCallback cb) {
    Bridge().TextRequest("getExtInfo", requestId, Json::array(), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_getMoreUserInfo(int requestId, HostStringCallback cb) {
    Bridge().TextRequest("getMoreUserInfo", requestId, Json::array(), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_getUserInfo(int requestId, HostStringCallback cb) {
    Bridge().TextRequest("getUserInfo", requestId, Json::array(), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_getViewerLatencyMode(int requestId, HostStringCallback cb) {
    Bridge().TextRequest("getViewerLatencyMode", requestId, Json::array(), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_getStreamerInfo(int requestId, HostStringCallback cb) {
    Bridge().TextRequest("getStreamerInfo", requestId, Json::array(), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_getGiftConfig(int requestId, HostStringCallback cb) {
    Bridge().TextRequest("getGiftConfig", requestId, Json::array(), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_getHostInfo(int requestId, HostStringCallback cb) {
    Bridge().TextRequest("getHostInfo", requestId, Json::array(), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_getLiveRoomBarrageFeatureInfo(int requestId,
                                                                     HostStringCallback cb) {
    Bridge().TextRequest("getLiveRoomBarrageFeatureInfo", requestId, Json::array(), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_getLiveRoomEffectFeatureInfo(int requestId,
                                                                    HostStringCallback cb) {
    Bridge().TextRequest("getLiveRoomEffectFeatureInfo", requestId, Json::array(), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_getLiveRoomPlayerFeatureInfo(int requestId,
                                                                    HostStringCallback cb) {
    Bridge().TextRequest("getLiveRoomPlayerFeatureInfo", requestId, Json::array(), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_getLiveRoomUIFeatureInfo(int requestId,
                                                                HostStringCallback cb) {
    Bridge().TextRequest("getLiveRoomUIFeatureInfo", requestId, Json::array(), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_getLiveRoomStreamFeatureInfo(int requestId,
                                                                    HostStringCallback cb) {
    Bridge().TextRequest("getLiveRoomStreamFeatureInfo", requestId, Json::array(), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_getLiveRoomOrientationFeatureInfo(int requestId,
                                                                         HostStringCallback cb) {
    Bridge().TextRequest("getLiveRoomOrientationFeatureInfo", requestId, Json::array(), cb);
}
// The answer is a secret in plain text, so a bridge that traces its answers must leave this one
// out or mask it.
void LumoGameExtPlugin::gameExt_Bridge_getToken(int requestId, HostStringCallback cb) {
    Bridge().TextRequest("getToken", requestId, Json::array(), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_getLiveInfo(int requestId, HostStringCallback cb) {
    Bridge().TextRequest("getLiveInfo", requestId, Json::array(), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_getSubscriberSummary(int requestId, HostStringCallback cb) {
    Bridge().TextRequest("getSubscriberSummary", requestId, Json::array(), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_getInitialParam(int requestId, HostStringCallback cb) {
    Bridge().TextRequest("getInitialParam", requestId, Json::array(), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_getTid(int requestId, HostStringCallback cb) {
    Bridge().TextRequest("getTid", requestId, Json::array(), cb);
}
// The operation's name has no "get" in front, unlike the other text requests; keep it so, as the
// bridge sees this exact text.
void LumoGameExtPlugin::gameExt_Bridge_currentChannelInfo(int requestId, HostStringCallback cb) {
    Bridge().TextRequest("currentChannelInfo", requestId, Json::array(), cb);
}

// Pattern for the code requests: setViewerLatencyMode(7, 2, cb) reaches the bridge as id 7 with
// args [2]. The answer is one integer, which LumoGameExt reads as success when it is 1.
void LumoGameExtPlugin::gameExt_Bridge_setViewerLatencyMode(int requestId, int mode,
                                                            HostIntCallback cb) {
    Bridge().CodeRequest("setViewerLatencyMode", requestId, Json::array({mode}), cb);
}
// The flag stays a JSON true or false and is not turned into 1 or 0.
void LumoGameExtPlugin::gameExt_Bridge_setLiveRoomBarrageFeature(int requestId, bool enable,
                                                                 HostIntCallback cb) {
    Bridge().CodeRequest("setLiveRoomBarrageFeature", requestId, Json::array({enable}), cb);
}
// Gift comes first and noble second. Both are bools, so swapping them would compile and quietly
// switch the wrong effect.
void LumoGameExtPlugin::gameExt_Bridge_setLiveRoomEffectFeature(int requestId,
                                                                bool giftEffectEnable,
                                                                bool nobleEffectEnable,
                                                                HostIntCallback cb) {
    Bridge().CodeRequest("setLiveRoomEffectFeature", requestId,
                         Json::array({giftEffectEnable, nobleEffectEnable}), cb);
}
// Both words are passed on unchecked; a bridge finds the status at index 0 and the display mode at
// index 1.
void LumoGameExtPlugin::gameExt_Bridge_setLiveRoomPlayerFeature(int requestId,
                                                                const std::string& status,
                                                                const std::string& displayMode,
                                                                HostIntCallback cb) {
    Bridge().CodeRequest("setLiveRoomPlayerFeature", requestId, Json::array({status, displayMode}),
                         cb);
}
void LumoGameExtPlugin::gameExt_Bridge_setLiveRoomUIFeature(int requestId, bool activated,
                                                            HostIntCallback cb) {
    Bridge().CodeRequest("setLiveRoomUIFeature", requestId, Json::array({activated}), cb);
}
// Video comes before audio in the array, and nothing but the position tells the two apart.
void LumoGameExtPlugin::gameExt_Bridge_setLiveRoomStreamFeature(
    int requestId, const std::string& videoStreamStatus, const std::string& audioStreamStatus,
    HostIntCallback cb) {
    Bridge().CodeRequest("setLiveRoomStreamFeature", requestId,
                         Json::array({videoStreamStatus, audioStreamStatus}), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_setLiveRoomOrientationFeature(int requestId,
                                                                     const std::string& value,
                                                                     bool locked,
                                                                     HostIntCallback cb) {
    Bridge().CodeRequest("setLiveRoomOrientationFeature", requestId, Json::array({value, locked}),
                         cb);
}
// Seven strings fill indexes 0 to 6 and mediaType is a number at index 7. Unused texts must still
// be passed, as empty strings, because leaving one out would shift those after it.
void LumoGameExtPlugin::gameExt_Bridge_share(int requestId, const std::string& platform,
                                             const std::string& title, const std::string& content,
                                             const std::string& shareUrl,
                                             const std::string& imageUrl,
                                             const std::string& imageData,
                                             const std::string& miniprogramUrl, int mediaType,
                                             HostIntCallback cb) {
    Bridge().CodeRequest("share", requestId,
                         Json::array({platform, title, content, shareUrl, imageUrl, imageData,
                                      miniprogramUrl, mediaType}),
                         cb);
}
// Reads like a getter but is answered later with an integer code, not with text.
void LumoGameExtPlugin::gameExt_Bridge_getSubscribeInfo(int requestId, HostIntCallback cb) {
    Bridge().CodeRequest("getSubscribeInfo", requestId, Json::array(), cb);
}
// sendGift(7, 12, 3, false, "a", cb) becomes id 7 with args [12,3,false,"a"]; the request id is
// never part of the array.
void LumoGameExtPlugin::gameExt_Bridge_sendGift(int requestId, int giftId, int giftCount,
                                                bool useSelectMic, const std::string& sourceType,
                                                HostIntCallback cb) {
    Bridge().CodeRequest("sendGift", requestId,
                         Json::array({giftId, giftCount, useSelectMic, sourceType}), cb);
}
// Takes the same arguments in the same order as sendGift; only the operation name differs.
void LumoGameExtPlugin::gameExt_Bridge_advancedSendGift(int requestId, int giftId, int giftCount,
                                                        bool useSelectMic,
                                                        const std::string& sourceType,
                                                        HostIntCallback cb) {
    Bridge().CodeRequest("advancedSendGift", requestId,
                         Json::array({giftId, giftCount, useSelectMic, sourceType}), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_openUrl(int requestId, const std::string& openUrl,
                                               HostIntCallback cb) {
    Bridge().CodeRequest("openUrl", requestId, Json::array({openUrl}), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_reportText(int requestId, const std::string& text,
                                                  HostIntCallback cb) {
    Bridge().CodeRequest("reportText", requestId, Json::array({text}), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_showLogin(int requestId, HostIntCallback cb) {
    Bridge().CodeRequest("showLogin", requestId, Json::array(), cb);
}

// The parameter travels as one string element even when its text is itself JSON, so a bridge has
// to parse args[0] to look inside it.
void LumoGameExtPlugin::gameExt_Bridge_commonOperate(int requestId, const std::string& param,
                                                     HostIntAndStringCallback cb) {
    Bridge().CodeAndTextRequest("commonOperate", requestId, Json::array({param}), cb);
}
// Answered with a code beside the text, which lets a caller tell a key that is not there from one
// with an empty value.
void LumoGameExtPlugin::gameExt_Bridge_getItem(int requestId, const std::string& key,
                                               HostIntAndStringCallback cb) {
    Bridge().CodeAndTextRequest("getItem", requestId, Json::array({key}), cb);
}

// Unlike a request, this callback may run many times with the same id. Repeated topics are not
// checked here: LumoGameExt refuses them before calling, while direct callers reach the bridge
// each time.
void LumoGameExtPlugin::gameExt_Bridge_observerOn(int requestId, const std::string& topic,
                                                  HostStringCallback cb) {
    Bridge().Subscribe("observerOn", requestId, Json::array({topic}), cb);
}
void LumoGameExtPlugin::gameExt_Bridge_onMessage(int requestId, const std::string& topic,
                                                 HostStringCallback cb) {
    Bridge().Subscribe("onMessage", requestId, Json::array({topic}), cb);
}
// This class has no matching call to end it, so the callback must stay valid for the rest of the
// run.
void LumoGameExtPlugin::gameExt_Bridge_onLayoutChange(int requestId, HostStringCallback cb) {
    Bridge().Subscribe("onLayoutChange", requestId, Json::array(), cb);
}
// The callback stands before the filters in the parameters, yet only the filters enter the array:
// onBarrageChange(9, cb, "", "hi", 0, 3) sends id 9 with ["","hi",0,3].
void LumoGameExtPlugin::gameExt_Bridge_onBarrageChange(int requestId, HostStringCallback cb,
                                                       const std::string& filterSendNick,
                                                       const std::string& filterContent,
                                                       int filterNobleLevel, int filterFansLevel) {
    Bridge().Subscribe(
        "onBarrageChange", requestId,
        Json::array({filterSendNick, filterContent, filterNobleLevel, filterFansLevel}), cb);
}

// Carries the topic and no request id, so the bridge must find the subscription by the same topic
// text that was given to observerOn.
void LumoGameExtPlugin::gameExt_Bridge_observerOff(const std::string& topic) {
    Bridge().Call("observerOff", Json::array({topic}));
}
// Despite the parameter's name, this fills the place that the topic has in onMessage.
void LumoGameExtPlugin::gameExt_Bridge_offMessage(const std::string& funcName) {
    Bridge().Call("offMessage", Json::array({funcName}));
}
// Sends neither id nor filters, so it cannot say which of several barrage subscriptions is meant.
void LumoGameExtPlugin::gameExt_Bridge_offBarrageChange() {
    Bridge().Call("offBarrageChange", Json::array());
}
// The message is wrapped as the first array element, which is where the stub's Call looks for it.
void LumoGameExtPlugin::gameExt_Bridge_logInfo(const std::string& msg) {
    Bridge().Call("logInfo", Json::array({msg}));
}
void LumoGameExtPlugin::gameExt_Bridge_logError(const std::string& msg) {
    Bridge().Call("logError", Json::array({msg}));
}
void LumoGameExtPlugin::gameExt_Bridge_mutePlay() {
    Bridge().Call("mutePlay", Json::array());
}
void LumoGameExtPlugin::gameExt_Bridge_unmutePlay() {
    Bridge().Call("unmutePlay", Json::array());
}
void LumoGameExtPlugin::gameExt_Bridge_leadSubscribe() {
    Bridge().Call("leadSubscribe", Json::array());
}
void LumoGameExtPlugin::gameExt_Bridge_leadBarrage() {
    Bridge().Call("leadBarrage", Json::array());
}
void LumoGameExtPlugin::gameExt_Bridge_openFeedbackForm(const std::string& type,
                                                        const std::string& content,
                                                        const std::string& param) {
    Bridge().Call("openFeedbackForm", Json::array({type, content, param}));
}
void LumoGameExtPlugin::gameExt_Bridge_observerEmit(const std::string& topic,
                                                    const std::string& message) {
    Bridge().Call("observerEmit", Json::array({topic, message}));
}
// One-way, so the caller is not told whether the value was stored. The stub drops it.
void LumoGameExtPlugin::gameExt_Bridge_setItem(const std::string& key, const std::string& value) {
    Bridge().Call("setItem", Json::array({key, value}));
}
void LumoGameExtPlugin::gameExt_Bridge_removeItem(const std::string& key) {
    Bridge().Call("removeItem", Json::array({key}));
}
void LumoGameExtPlugin::gameExt_Bridge_logout() {
    Bridge().Call("logout", Json::array());
}
// The order is visibility, position, size, then animation and alpha: setLayout(true, 0, 0, 0.5, 1,
// false, 0, 1) sends [true,0.0,0.0,0.5,1.0,false,0,1.0]. Ranges and units are not checked here.
void LumoGameExtPlugin::gameExt_Bridge_setLayout(bool visible, float x, float y, float width,
                                                 float height, bool animate, int duration,
                                                 float alpha) {
    Bridge().Call("setLayout",
                  Json::array({visible, x, y, width, height, animate, duration, alpha}));
}
// The type is passed as text, unchecked, followed by the flag.
void LumoGameExtPlugin::gameExt_Bridge_localControlPanelVisible(const std::string& extType,
                                                                bool visible) {
    Bridge().Call("localControlPanelVisible", Json::array({extType, visible}));
}

}  // namespace hostext
