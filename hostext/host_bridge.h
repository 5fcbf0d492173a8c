#pragma once

// The bridge under the extension facade: LumoGameExtPlugin has one static
// function per host operation (gameExt_Bridge_ plus the operation's name) and
// hands each to the HostBridge installed behind it. The base HostBridge is the
// stub that stands in when no host is present: fixed values for the getters,
// the two log calls written to the engine log, and no answer to any request.
// A developer or a test installs another bridge to answer as the host would.
//
// Each request reaches the bridge as its function name, its request id, its
// arguments (a JSON array, in the bridge's argument order) and the static
// callback the host answers through.

#include <memory>
#include <string>
#include <string_view>

#include "framework/json_helper.h"

namespace hostext {

using framework::Json;

// The static callbacks the host answers through: a request id and a value.
using HostStringCallback = void (*)(int requestId, const std::string& value);
using HostIntCallback = void (*)(int requestId, int value);
using HostIntAndStringCallback = void (*)(int requestId, int intVal, const std::string& value);

class HostBridge {
public:
    virtual ~HostBridge() = default;

    // Synchronous getters, by bridge function name ("getRoomId").
    virtual std::string StringValue(std::string_view fn);
    virtual int IntValue(std::string_view fn);

    // Requests answered once with text, with a code, or with a code and text.
    virtual void TextRequest(std::string_view fn, int requestId, const Json& args,
                             HostStringCallback cb);
    virtual void CodeRequest(std::string_view fn, int requestId, const Json& args,
                             HostIntCallback cb);
    virtual void CodeAndTextRequest(std::string_view fn, int requestId, const Json& args,
                                    HostIntAndStringCallback cb);

    // Subscriptions: observerOn and onMessage (args: topic), onLayoutChange (no
    // args), onBarrageChange (args: the four filters). Events come back through
    // `cb` with the subscription's id for as long as it lasts.
    virtual void Subscribe(std::string_view fn, int requestId, const Json& args,
                           HostStringCallback cb);

    // One-way calls, the ends of subscriptions among them.
    virtual void Call(std::string_view fn, const Json& args);

    virtual void GameExtInit();
};

// The bridge in force until another is installed: the stub; in the page,
// the host page's own JavaScript bridge when the page defines one
// (default_host_bridge_web.cpp).
std::unique_ptr<HostBridge> DefaultHostBridge();

class LumoGameExtPlugin {
public:
    // Puts `bridge` behind every bridge function; nullptr brings the default back.
    static void Install(std::unique_ptr<HostBridge> bridge);
    static HostBridge& Bridge();

    static void GameExtInit();

    static std::string gameExt_Bridge_getRoomId();
    static std::string gameExt_Bridge_getExtUUID();
    static std::string gameExt_Bridge_getExtName();
    static std::string gameExt_Bridge_getExtVersion();
    static int gameExt_Bridge_getExtType();
    static std::string gameExt_Bridge_getExtPType();
    static std::string gameExt_Bridge_getHostName();
    static std::string gameExt_Bridge_getHostPlatform();
    static std::string gameExt_Bridge_getHostVersion();
    static int gameExt_Bridge_getLumoUid();
    static int gameExt_Bridge_getLoginLumoUid();
    static int gameExt_Bridge_getForegroundState();
    static int gameExt_Bridge_getAppearState();
    static std::string gameExt_Bridge_getUserNickName();
    static std::string gameExt_Bridge_getUserAvatarUrl();
    static int gameExt_Bridge_getUserLevel();
    static std::string gameExt_Bridge_getUserSex();

    static void gameExt_Bridge_getExtInfo(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_getMoreUserInfo(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_getUserInfo(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_getViewerLatencyMode(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_getStreamerInfo(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_getGiftConfig(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_getHostInfo(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_getLiveRoomBarrageFeatureInfo(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_getLiveRoomEffectFeatureInfo(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_getLiveRoomPlayerFeatureInfo(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_getLiveRoomUIFeatureInfo(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_getLiveRoomStreamFeatureInfo(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_getLiveRoomOrientationFeatureInfo(int requestId,
                                                                 HostStringCallback cb);
    static void gameExt_Bridge_getToken(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_getLiveInfo(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_getSubscriberSummary(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_getInitialParam(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_getTid(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_currentChannelInfo(int requestId, HostStringCallback cb);

    static void gameExt_Bridge_setViewerLatencyMode(int requestId, int mode, HostIntCallback cb);
    static void gameExt_Bridge_setLiveRoomBarrageFeature(int requestId, bool enable,
                                                         HostIntCallback cb);
    static void gameExt_Bridge_setLiveRoomEffectFeature(int requestId, bool giftEffectEnable,
                                                        bool nobleEffectEnable, HostIntCallback cb);
    static void gameExt_Bridge_setLiveRoomPlayerFeature(int requestId, const std::string& status,
                                                        const std::string& displayMode,
                                                        HostIntCallback cb);
    static void gameExt_Bridge_setLiveRoomUIFeature(int requestId, bool activated,
                                                    HostIntCallback cb);
    static void gameExt_Bridge_setLiveRoomStreamFeature(int requestId,
                                                        const std::string& videoStreamStatus,
                                                        const std::string& audioStreamStatus,
                                                        HostIntCallback cb);
    static void gameExt_Bridge_setLiveRoomOrientationFeature(int requestId,
                                                             const std::string& value, bool locked,
                                                             HostIntCallback cb);
    static void gameExt_Bridge_share(int requestId, const std::string& platform,
                                     const std::string& title, const std::string& content,
                                     const std::string& shareUrl, const std::string& imageUrl,
                                     const std::string& imageData,
                                     const std::string& miniprogramUrl, int mediaType,
                                     HostIntCallback cb);
    static void gameExt_Bridge_getSubscribeInfo(int requestId, HostIntCallback cb);
    static void gameExt_Bridge_sendGift(int requestId, int giftId, int giftCount, bool useSelectMic,
                                        const std::string& sourceType, HostIntCallback cb);
    static void gameExt_Bridge_advancedSendGift(int requestId, int giftId, int giftCount,
                                                bool useSelectMic, const std::string& sourceType,
                                                HostIntCallback cb);
    static void gameExt_Bridge_openUrl(int requestId, const std::string& openUrl,
                                       HostIntCallback cb);
    static void gameExt_Bridge_reportText(int requestId, const std::string& text,
                                          HostIntCallback cb);
    static void gameExt_Bridge_showLogin(int requestId, HostIntCallback cb);

    static void gameExt_Bridge_commonOperate(int requestId, const std::string& param,
                                             HostIntAndStringCallback cb);
    static void gameExt_Bridge_getItem(int requestId, const std::string& key,
                                       HostIntAndStringCallback cb);

    static void gameExt_Bridge_observerOn(int requestId, const std::string& topic,
                                          HostStringCallback cb);
    static void gameExt_Bridge_observerOff(const std::string& topic);
    static void gameExt_Bridge_onMessage(int requestId, const std::string& topic,
                                         HostStringCallback cb);
    static void gameExt_Bridge_offMessage(const std::string& funcName);
    static void gameExt_Bridge_onLayoutChange(int requestId, HostStringCallback cb);
    static void gameExt_Bridge_onBarrageChange(int requestId, HostStringCallback cb,
                                               const std::string& filterSendNick,
                                               const std::string& filterContent,
                                               int filterNobleLevel, int filterFansLevel);
    static void gameExt_Bridge_offBarrageChange();

    static void gameExt_Bridge_logInfo(const std::string& msg);
    static void gameExt_Bridge_logError(const std::string& msg);
    static void gameExt_Bridge_mutePlay();
    static void gameExt_Bridge_unmutePlay();
    static void gameExt_Bridge_leadSubscribe();
    static void gameExt_Bridge_leadBarrage();
    static void gameExt_Bridge_openFeedbackForm(const std::string& type, const std::string& content,
                                                const std::string& param);
    static void gameExt_Bridge_observerEmit(const std::string& topic, const std::string& message);
    static void gameExt_Bridge_setItem(const std::string& key, const std::string& value);
    static void gameExt_Bridge_removeItem(const std::string& key);
    static void gameExt_Bridge_logout();
    static void gameExt_Bridge_setLayout(bool visible, float x, float y, float width, float height,
                                         bool animate, int duration, float alpha);
    static void gameExt_Bridge_localControlPanelVisible(const std::string& extType, bool visible);
};

}  // namespace hostext
