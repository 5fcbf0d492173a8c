#pragma once

// The facade game code talks to the host app through. The host answers later,
// through plain static callbacks that carry only a request id and a value, so
// every request takes the next number of one counter, its handler waits under
// that number, and the answer is turned into the caller's record when it
// arrives. Subscriptions take numbers from the same counter.
//
// Answers and events are handled on the main thread; a host that calls back
// from another thread has its call posted there. No handler is called twice
// for one answer, and text that does not decode reaches the caller as the
// operation's failure (the zero record, false or an empty list), logged once
// without the text. Tokens, cookies and login values are never logged.

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "hostext/host_bridge.h"
#include "hostext/host_records.h"

namespace hostext {

enum class ControlEntranceExtTypes { WebVideoCom = 0, AppPanel = 1, PCPanel = 2 };
enum class ControlPanelLoadExtTypes { WebPopup = 0, AppPopup = 1, ZSAnchorPopup = 2, PCPopup = 3 };
enum class ControlPanelExtTypes {
    WebPopup = 0,
    AppPopup = 1,
    ZSAnchorPopup = 2,
    PCPopup = 3,
    WebVideoCom = 4,
    AppPanel = 5,
    PCPanel = 6
};
enum class PlayerDisplayMode { Default = 0, Stretch = 1, Cover = 2 };

class LumoGameExt {
public:
    template <typename T>
    using Callback = std::function<void(const T&)>;
    template <typename T>
    using LookupCallback = std::function<void(bool ok, const std::optional<T>& record)>;
    using ResultCallback = std::function<void(bool ok)>;
    using StringCallback = std::function<void(const std::string& text)>;
    using ItemCallback = std::function<void(bool found, const std::string& value)>;
    using LayoutCallback = std::function<void(int screenWidth, int screenHeight, bool isLandscape)>;

    // Synchronous getters.
    static std::string GetRoomId();
    static std::string GetExtUUID();
    static std::string GetExtName();
    static std::string GetExtVersion();
    static int GetExtType();
    static std::string GetExtPType();
    static std::string GetHostName();
    static std::string GetHostPlatform();
    static bool IsMobilePlatform();
    static std::string GetHostVersion();
    static int GetLumoUid();
    static int GetLoginLumoUid();
    static int GetForegroundState();
    static int GetAppearState();
    static std::string GetUserNickName();
    static std::string GetUserAvatarUrl();
    static int GetUserLevel();
    static std::string GetUserSex();

    // Requests answered with text.
    static void GetExtInfo(Callback<ExtInfo> cb);
    static void GetMoreUserInfo(LookupCallback<AdvanceUserInfo> cb);
    static void GetUserInfo(LookupCallback<UserInfo> cb);
    static void GetViewerLatencyMode(Callback<ViewerLatencyModeInfo> cb);
    static void GetStreamerInfo(Callback<StreamerInfo> cb);
    static void GetGiftConfig(Callback<std::vector<GiftConfig>> cb);
    static void GetHostInfo(Callback<HostInfo> cb);
    static void GetLiveRoomBarrageFeatureInfo(Callback<BarrageFeatureInfo> cb);
    static void GetLiveRoomEffectFeatureInfo(Callback<EffectFeatureInfo> cb);
    static void GetLiveRoomPlayerFeatureInfo(Callback<PlayerFeatureInfo> cb);
    static void GetLiveRoomUIFeatureInfo(Callback<UIFeatureInfo> cb);
    static void GetLiveRoomStreamFeatureInfo(Callback<StreamFeatureInfo> cb);
    static void GetLiveRoomOrientationFeatureInfo(Callback<OrientationFeatureInfo> cb);
    // NOTE: the token is a secret; it goes to cb as the host gave it and
    // nowhere else.
    static void GetToken(StringCallback cb);
    static void GetLiveInfo(Callback<LiveInfo> cb);
    static void GetSubscriberSummary(Callback<SubscriberSummary> cb);
    static void GetInitialParam(Callback<ExtInitialParam> cb);
    static void GetTid(Callback<TidResp> cb);
    static void CurrentChannelInfo(Callback<RespChannelInfo> cb);

    // Requests answered with a result code; cb gets code == 1.
    static void SetViewerLatencyMode(int mode, ResultCallback cb);
    static void SetLiveRoomBarrageFeature(bool enable, ResultCallback cb);
    static void SetLiveRoomEffectFeature(bool giftEffectEnable, bool nobleEffectEnable,
                                         ResultCallback cb);
    static void SetLiveRoomPlayerFeature(bool isPlayOrPause, PlayerDisplayMode displayMode,
                                         ResultCallback cb);
    static void SetLiveRoomUIFeature(bool activated, ResultCallback cb);
    static void SetLiveRoomStreamFeature(bool isVideoStreamPlayOrPause,
                                         bool isAudioStreamPlayOrPause, ResultCallback cb);
    static void SetLiveRoomOrientationFeature(bool isLandscape, bool locked, ResultCallback cb);
    static void Share(const std::string& platform, const std::string& title,
                      const std::string& content, const std::string& shareUrl,
                      const std::string& imageUrl, const std::string& imageData,
                      const std::string& miniprogramUrl, int mediaType, ResultCallback cb);
    static void GetSubscribeInfo(ResultCallback cb);
    static void SendGift(int giftId, int giftCount, bool useSelectMic,
                         const std::string& sourceType, ResultCallback cb);
    static void AdvancedSendGift(int giftId, int giftCount, bool useSelectMic,
                                 const std::string& sourceType, ResultCallback cb);
    static void OpenUrl(const std::string& openUrl, ResultCallback cb);
    static void ReportText(const std::string& text, ResultCallback cb);
    static void ShowLogin(ResultCallback cb);

    // Requests answered with a code and text.
    static void ControlEntrance(ControlEntranceExtTypes type, bool visible,
                                Callback<ControlResponse> cb);
    static void ControlPanelLoad(ControlPanelLoadExtTypes type, bool visible,
                                 Callback<ControlResponse> cb);
    static void ControlPanelShow(ControlPanelExtTypes type, bool visible,
                                 Callback<ControlResponse> cb);
    static void SendMessageToCurrentRoom(const std::string& message,
                                         Callback<SendMessageResponse> cb);
    static void SendMessageToTargetRoom(const std::string& message, int roomId,
                                        Callback<SendMessageResponse> cb);
    static void GetItem(const std::string& key, ItemCallback cb);

    // Subscriptions. ObserverOn and OnMessage share one map of names: a name
    // already subscribed by either is refused (false, one log line, the bridge
    // not called); end the first to subscribe again.
    static bool ObserverOn(const std::string& topic, StringCallback cb);
    static void ObserverOff(const std::string& topic);
    static bool OnMessage(const std::string& topic, StringCallback cb);
    static void OffMessage(const std::string& funcName);
    // Lasts for the whole run: there is no way to end it.
    static void OnLayoutChange(LayoutCallback cb);
    // OffBarrageChange only tells the host; the handler stays registered.
    static void OnBarrageChange(Callback<BarrageInfo> cb, const std::string& filterSendNick,
                                const std::string& filterContent, int filterNobleLevel,
                                int filterFansLevel);
    static void OffBarrageChange();

    // One-way calls.
    static void LogInfo(const std::string& msg);
    static void LogError(const std::string& msg);
    static void MutePlay();
    static void UnmutePlay();
    static void LeadSubscribe();
    static void LeadBarrage();
    static void OpenFeedbackForm(const std::string& type, const std::string& content,
                                 const std::string& param);
    static void ObserverEmit(const std::string& topic, const std::string& message);
    static void SetItem(const std::string& key, const std::string& value);
    static void RemoveItem(const std::string& key);
    static void Logout();
    static void SetLayout(bool visible, float x, float y, float width, float height, bool animate,
                          int duration, float alpha);
    static void LocalControlPanelVisible(const std::string& extType, bool visible);

    // The words the host is given.
    static std::string ExtTypesWord(ControlEntranceExtTypes type);
    static std::string ExtTypesWord(ControlPanelLoadExtTypes type);
    static std::string ExtTypesWord(ControlPanelExtTypes type);
    static std::string StatusWord(bool isPlaying);
    static std::string OrientationWord(bool isLandscape);
    static std::string DisplayModeWord(PlayerDisplayMode mode);

    // Observation and reset for tests.
    static int LastActionId();
    static size_t PendingCount();  // entries of all four dictionaries
    static bool IsSubscribed(const std::string& name);
    static void Reset();

private:
    static int NextId();

    static void _IdAndStringCallback(int requestId, const std::string& value);
    static void _IdAndIntCallback(int requestId, int value);
    static void _IdWithIntAndStringCallback(int requestId, int intVal, const std::string& value);
    static void _ObserverOn(int requestId, const std::string& value);
    static void _OnMessage(int requestId, const std::string& value);
    static void _OnBarrageChange(int requestId, const std::string& value);
    static void _OnLayoutChange(int requestId, const std::string& value);

    static void EventCallback(int requestId, const std::string& value);
    static bool Subscribe(const char* operation, const std::string& topic, StringCallback cb);
    static void Unsubscribe(const std::string& name);

    template <typename T>
    static void TextRequest(const char* fn, void (*bridge)(int, HostStringCallback),
                            Callback<T> cb);
    static void CodeRequest(ResultCallback cb,
                            const std::function<void(int, HostIntCallback)>& call);
    template <typename Response>
    static void CommonOperate(const char* operation, const std::string& request,
                              Callback<Response> cb);
    template <typename Request>
    static std::string WriteRequest(const Request& request);

    struct State {
        int _actionId = 0;
        std::unordered_map<int, std::function<void(const std::string&)>> _stringActions;
        std::unordered_map<int, std::function<void(int)>> _intActions;
        std::unordered_map<int, std::function<void(int, const std::string&)>> _intAndStringActions;
        std::unordered_map<int, LayoutCallback> _layoutChangeActions;
        std::unordered_map<std::string, int> _topicToActionId;
    };
    static State& S();
};

}  // namespace hostext
