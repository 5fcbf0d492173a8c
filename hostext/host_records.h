/*
 * Plain aggregates, each with a static table: JsonFields pairs a JSON key with a pointer to the
 * member that holds its value, and the JSON helper works from that table. In lumo_game_ext.cpp,
 * text from the host is decoded into one of these records and handed to the caller's callback,
 * while ControlRequest and SendMessageOperateRequest go the other way and are written out as text.
 * The structs share no state. A nested struct stands before the one that contains it, because a
 * member held by value or in std::optional needs a complete type.
 */
#pragma once

// The records the host app's JSON answers and events decode into, and the two
// requests the facade writes. Members carry the JSON names, so they read as
// the host spells them (err_code included). Absent members keep these
// defaults; a nested record the text lacks stays empty rather than zeroed.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "framework/json_helper.h"

namespace hostext {

// Answer of GetExtInfo.
struct ExtInfo {
    // GetExtInfo hands over a default-built record when the text does not decode, so an empty
    // extUuid may mean a failed answer as well as an absent member.
    std::string extUuid;
    std::string extName;
    std::string extVersion;
    // The initializer matters for a plain "ExtInfo info;": without it this number would be
    // indeterminate, while the strings start empty by themselves.
    std::int32_t extVersionType = 0;
    std::string extType;

    // Static and constexpr, so the table is reached through the type with no record at hand.
    // Template arguments are deduced, which lets string and integer members share one tuple. A new
    // member needs an entry here too; its declaration alone gives it no key.
    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"extUuid", &ExtInfo::extUuid},
                          framework::JsonField{"extName", &ExtInfo::extName},
                          framework::JsonField{"extVersion", &ExtInfo::extVersion},
                          framework::JsonField{"extVersionType", &ExtInfo::extVersionType},
                          framework::JsonField{"extType", &ExtInfo::extType}};
    }
};

// Answer of GetUserInfo.
struct UserInfo {
    // Reaches the caller in an optional beside a success flag, so a failed lookup can be told
    // apart from a user whose userLevel is 0.
    std::string userNick;
    std::string userAvatarUrl;
    std::int32_t userLevel = 0;
    std::string userUnionId;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"userNick", &UserInfo::userNick},
                          framework::JsonField{"userAvatarUrl", &UserInfo::userAvatarUrl},
                          framework::JsonField{"userLevel", &UserInfo::userLevel},
                          framework::JsonField{"userUnionId", &UserInfo::userUnionId}};
    }
};

// Nested in NobleInfo.
struct ChannelInfo {
    std::int32_t tid = 0;
    std::int32_t sid = 0;
    std::int32_t pid = 0;
    std::string presenterNick;
    // Nothing here ties a flag to the level that follows it. Text with guardLevel 3 but no isGuard
    // gives false and 3, so a caller that needs both must read both.
    bool isGuard = false;
    std::int32_t guardLevel = 0;
    bool isFans = false;
    std::int32_t fansLevel = 0;
    std::string fansName;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"tid", &ChannelInfo::tid},
                          framework::JsonField{"sid", &ChannelInfo::sid},
                          framework::JsonField{"pid", &ChannelInfo::pid},
                          framework::JsonField{"presenterNick", &ChannelInfo::presenterNick},
                          framework::JsonField{"isGuard", &ChannelInfo::isGuard},
                          framework::JsonField{"guardLevel", &ChannelInfo::guardLevel},
                          framework::JsonField{"isFans", &ChannelInfo::isFans},
                          framework::JsonField{"fansLevel", &ChannelInfo::fansLevel},
                          framework::JsonField{"fansName", &ChannelInfo::fansName}};
    }
};

// Nested in AdvanceUserInfo.
struct NobleInfo {
    // A present record does not by itself mean true here: the optional around NobleInfo says that
    // the host sent the object, and this flag is a value inside it.
    bool isNoble = false;
    std::int32_t uid = 0;
    std::int32_t validDate = 0;
    std::string nobleName;
    std::int32_t nobleLevel = 0;
    std::string nobleNick;
    // Test before use. Reaching presenterNick from AdvanceUserInfo takes two checks, first
    // nobleInfo and then this one, since a present NobleInfo can still lack its channel.
    std::optional<ChannelInfo> channelInfo;

    // The channelInfo entry points at the optional itself, not at a ChannelInfo, which is how an
    // absent object can stay empty.
    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"isNoble", &NobleInfo::isNoble},
                          framework::JsonField{"uid", &NobleInfo::uid},
                          framework::JsonField{"validDate", &NobleInfo::validDate},
                          framework::JsonField{"nobleName", &NobleInfo::nobleName},
                          framework::JsonField{"nobleLevel", &NobleInfo::nobleLevel},
                          framework::JsonField{"nobleNick", &NobleInfo::nobleNick},
                          framework::JsonField{"channelInfo", &NobleInfo::channelInfo}};
    }
};

// Answer of GetMoreUserInfo.
struct AdvanceUserInfo {
    std::int32_t imid = 0;
    std::int32_t uid = 0;
    std::string status;
    // Plain data to the facade: the success flag of GetMoreUserInfo depends on whether the text
    // decodes, not on this value. A record with err_code 5 arrives with the flag true, so the
    // caller reads the code itself.
    std::int32_t err_code = 0;
    // IsSecretMember knows this name. Use ShowRecord to show the record, which masks the value; a
    // direct dump would write it out.
    std::string rvzToken;
    std::string ticketType;
    std::string avatarUrl;
    std::string sex;
    std::string name;
    std::int32_t userLevel = 0;
    std::string sign;
    std::int32_t userCurrentExp = 0;
    std::int32_t nextLevelExp = 0;
    std::int32_t dailyExp = 0;
    // Empty when the text has no such object, which differs from a present object whose isNoble is
    // false.
    std::optional<NobleInfo> nobleInfo;
    bool isThirdPartyLogin = false;

    // Masking compares JSON keys, not C++ members. If the key "rvzToken" changes here, the list in
    // host_secrets.cpp has to change with it, or the value would be shown as it is.
    static constexpr auto JsonFields() {
        return std::tuple{
            framework::JsonField{"imid", &AdvanceUserInfo::imid},
            framework::JsonField{"uid", &AdvanceUserInfo::uid},
            framework::JsonField{"status", &AdvanceUserInfo::status},
            framework::JsonField{"err_code", &AdvanceUserInfo::err_code},
            framework::JsonField{"rvzToken", &AdvanceUserInfo::rvzToken},
            framework::JsonField{"ticketType", &AdvanceUserInfo::ticketType},
            framework::JsonField{"avatarUrl", &AdvanceUserInfo::avatarUrl},
            framework::JsonField{"sex", &AdvanceUserInfo::sex},
            framework::JsonField{"name", &AdvanceUserInfo::name},
            framework::JsonField{"userLevel", &AdvanceUserInfo::userLevel},
            framework::JsonField{"sign", &AdvanceUserInfo::sign},
            framework::JsonField{"userCurrentExp", &AdvanceUserInfo::userCurrentExp},
            framework::JsonField{"nextLevelExp", &AdvanceUserInfo::nextLevelExp},
            framework::JsonField{"dailyExp", &AdvanceUserInfo::dailyExp},
            framework::JsonField{"nobleInfo", &AdvanceUserInfo::nobleInfo},
            framework::JsonField{"isThirdPartyLogin", &AdvanceUserInfo::isThirdPartyLogin}};
    }
};

// Answer of CurrentChannelInfo.
struct RespChannelInfo {
    // aSid, topSid and subSid are text, so an absent one is "" and not 0, unlike the numeric
    // presenterId and currentUid below.
    std::string aSid;
    std::string topSid;
    std::string subSid;
    std::int32_t presenterId = 0;
    std::string presenterName;
    std::int32_t currentUid = 0;
    std::string currentLogoUrl;
    std::string presenterLogoUrl;
    std::int32_t durationAfterJoinSuccess = 0;
    // Text in this record but a number in LiveInfo, so the two gameId members cannot be compared
    // or assigned without a conversion.
    std::string gameId;
    std::int32_t subscribeState = 0;
    // An integer although the name reads like a flag; LiveInfo::isOn is a bool. Keeping the number
    // preserves values other than 0 and 1.
    std::int32_t isLiving = 0;

    static constexpr auto JsonFields() {
        return std::tuple{
            framework::JsonField{"aSid", &RespChannelInfo::aSid},
            framework::JsonField{"topSid", &RespChannelInfo::topSid},
            framework::JsonField{"subSid", &RespChannelInfo::subSid},
            framework::JsonField{"presenterId", &RespChannelInfo::presenterId},
            framework::JsonField{"presenterName", &RespChannelInfo::presenterName},
            framework::JsonField{"currentUid", &RespChannelInfo::currentUid},
            framework::JsonField{"currentLogoUrl", &RespChannelInfo::currentLogoUrl},
            framework::JsonField{"presenterLogoUrl", &RespChannelInfo::presenterLogoUrl},
            framework::JsonField{"durationAfterJoinSuccess",
                                 &RespChannelInfo::durationAfterJoinSuccess},
            framework::JsonField{"gameId", &RespChannelInfo::gameId},
            framework::JsonField{"subscribeState", &RespChannelInfo::subscribeState},
            framework::JsonField{"isLiving", &RespChannelInfo::isLiving}};
    }
};

// Answer of GetStreamerInfo.
struct StreamerInfo {
    // The callback gets no success flag, so a failed decode looks the same as a streamer with
    // nothing filled in: empty texts and streamerLevel 0.
    std::string streamerNick;
    std::string streamerAvatarUrl;
    std::int32_t streamerSex = 0;
    // Text here, while SendMessageToTargetRoom takes its room as an int, so a caller who feeds one
    // to the other must convert it first.
    std::string streamerRoomId;
    std::int32_t streamerLevel = 0;
    std::string streamerUnionId;

    static constexpr auto JsonFields() {
        return std::tuple{
            framework::JsonField{"streamerNick", &StreamerInfo::streamerNick},
            framework::JsonField{"streamerAvatarUrl", &StreamerInfo::streamerAvatarUrl},
            framework::JsonField{"streamerSex", &StreamerInfo::streamerSex},
            framework::JsonField{"streamerRoomId", &StreamerInfo::streamerRoomId},
            framework::JsonField{"streamerLevel", &StreamerInfo::streamerLevel},
            framework::JsonField{"streamerUnionId", &StreamerInfo::streamerUnionId}};
    }
};

// One element of the array that answers GetGiftConfig.
struct GiftConfig {
    // GetGiftConfig names this type to FromJson, which builds the vector, so the table below
    // describes a single gift and not the array around it.
    std::int32_t giftId = 0;
    std::string giftName;
    std::string giftLogo;
    std::string giftGif;
    // The three prices are read from separate keys. If the text has just giftPriceLumo 10, the
    // other two stay 0 and cannot be told from prices the host sent as 0.
    std::int32_t giftPriceLumo = 0;
    std::int32_t giftPriceMossGem = 0;
    std::int32_t giftPricePearlGem = 0;

    static constexpr auto JsonFields() {
        return std::tuple{
            framework::JsonField{"giftId", &GiftConfig::giftId},
            framework::JsonField{"giftName", &GiftConfig::giftName},
            framework::JsonField{"giftLogo", &GiftConfig::giftLogo},
            framework::JsonField{"giftGif", &GiftConfig::giftGif},
            framework::JsonField{"giftPriceLumo", &GiftConfig::giftPriceLumo},
            framework::JsonField{"giftPriceMossGem", &GiftConfig::giftPriceMossGem},
            framework::JsonField{"giftPricePearlGem", &GiftConfig::giftPricePearlGem}};
    }
};

// Answer of GetHostInfo.
struct HostInfo {
    // Arrives later through a callback, unlike GetHostName, GetHostPlatform and GetHostVersion,
    // which return their text at once.
    std::string name;
    std::string platform;
    std::string version;
    std::string baseVersion;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"name", &HostInfo::name},
                          framework::JsonField{"platform", &HostInfo::platform},
                          framework::JsonField{"version", &HostInfo::version},
                          framework::JsonField{"baseVersion", &HostInfo::baseVersion}};
    }
};

// Answer of GetLiveInfo.
struct LiveInfo {
    std::string gameName;
    std::int32_t liveCount = 0;
    std::string roomTitle;
    std::int32_t startTime = 0;
    // Also false when the answer does not decode, so false alone does not prove that the host
    // reported the stream as off.
    bool isOn = false;
    std::int32_t gameId = 0;
    bool hasVideo = false;
    std::string templateName;  // "template" in the text: a C++ keyword
    std::int32_t sourceType = 0;
    std::int32_t liveImmersion = 0;
    std::int32_t liveCompany = 0;

    // In this table the key and the member differ in one place: "template" fills templateName.
    // Text such as "template":"a" sets it, whereas a "templateName" key has no entry.
    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"gameName", &LiveInfo::gameName},
                          framework::JsonField{"liveCount", &LiveInfo::liveCount},
                          framework::JsonField{"roomTitle", &LiveInfo::roomTitle},
                          framework::JsonField{"startTime", &LiveInfo::startTime},
                          framework::JsonField{"isOn", &LiveInfo::isOn},
                          framework::JsonField{"gameId", &LiveInfo::gameId},
                          framework::JsonField{"hasVideo", &LiveInfo::hasVideo},
                          framework::JsonField{"template", &LiveInfo::templateName},
                          framework::JsonField{"sourceType", &LiveInfo::sourceType},
                          framework::JsonField{"liveImmersion", &LiveInfo::liveImmersion},
                          framework::JsonField{"liveCompany", &LiveInfo::liveCompany}};
    }
};

// Answer of GetSubscriberSummary.
struct SubscriberSummary {
    // 0 stands both for a count of zero and for an answer that did not decode.
    std::int32_t subscribeCount = 0;

    // Braces around a single JsonField still deduce a tuple of one element, so a one-member record
    // has the same shape as the larger ones.
    static constexpr auto JsonFields() {
        return std::tuple{
            framework::JsonField{"subscribeCount", &SubscriberSummary::subscribeCount}};
    }
};

// Answer of GetInitialParam.
struct ExtInitialParam {
    // Empty if the key is absent or the answer did not decode, so test it before building a path
    // from it.
    std::string baseRoot;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"baseRoot", &ExtInitialParam::baseRoot}};
    }
};

// Answer of GetViewerLatencyMode.
struct ViewerLatencyModeInfo {
    // Kept as the host's integer. SetViewerLatencyMode sends a plain int as well, so neither
    // direction maps the value to an enum.
    std::int32_t mode = 0;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"mode", &ViewerLatencyModeInfo::mode}};
    }
};

// Answer of GetTid: the host's own login values, passed on unchanged.
struct TidResp {
    std::int32_t lUid = 0;
    // sGuid, sToken and sCookie are masked by ShowRecord, which matches their keys exactly and
    // with case: "stoken" would not match. Keep the keys below in step with that list.
    std::string sGuid;
    std::string sToken;
    std::string sLumoUA;
    std::string sCookie;
    std::int32_t iTokenType = 0;
    std::string sDeviceInfo;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"lUid", &TidResp::lUid},
                          framework::JsonField{"sGuid", &TidResp::sGuid},
                          framework::JsonField{"sToken", &TidResp::sToken},
                          framework::JsonField{"sLumoUA", &TidResp::sLumoUA},
                          framework::JsonField{"sCookie", &TidResp::sCookie},
                          framework::JsonField{"iTokenType", &TidResp::iTokenType},
                          framework::JsonField{"sDeviceInfo", &TidResp::sDeviceInfo}};
    }
};

// Answer of GetLiveRoomBarrageFeatureInfo.
struct BarrageFeatureInfo {
    // The default equals the "off" value, so a caller cannot tell a disabled feature from an
    // undecoded answer.
    bool enable = false;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"enable", &BarrageFeatureInfo::enable}};
    }
};

// Answer of GetLiveRoomEffectFeatureInfo.
struct EffectFeatureInfo {
    // Gift first, noble second, the same order as the arguments of SetLiveRoomEffectFeature. Both
    // are bools, so a swap would still compile.
    bool giftEffectEnable = false;
    bool nobleEffectEnable = false;

    static constexpr auto JsonFields() {
        return std::tuple{
            framework::JsonField{"giftEffectEnable", &EffectFeatureInfo::giftEffectEnable},
            framework::JsonField{"nobleEffectEnable", &EffectFeatureInfo::nobleEffectEnable}};
    }
};

// Answer of GetLiveRoomPlayerFeatureInfo.
struct PlayerFeatureInfo {
    // Left as the host's text. The setter builds words such as "playing" and "cover" from typed
    // arguments, but nothing turns an answer back into them, so callers compare strings and allow
    // for "".
    std::string status;
    std::string displayMode;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"status", &PlayerFeatureInfo::status},
                          framework::JsonField{"displayMode", &PlayerFeatureInfo::displayMode}};
    }
};

// Answer of GetLiveRoomUIFeatureInfo.
struct UIFeatureInfo {
    // False covers both a reported false and an answer that did not decode.
    bool activated = false;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"activated", &UIFeatureInfo::activated}};
    }
};

// Answer of GetLiveRoomStreamFeatureInfo.
struct StreamFeatureInfo {
    // Two separate states, video before audio as in SetLiveRoomStreamFeature; one may be filled
    // while the other is absent and empty.
    std::string videoStreamStatus;
    std::string audioStreamStatus;

    static constexpr auto JsonFields() {
        return std::tuple{
            framework::JsonField{"videoStreamStatus", &StreamFeatureInfo::videoStreamStatus},
            framework::JsonField{"audioStreamStatus", &StreamFeatureInfo::audioStreamStatus}};
    }
};

// Answer of GetLiveRoomOrientationFeatureInfo.
struct OrientationFeatureInfo {
    // Text, not a bool like the isLandscape argument of SetLiveRoomOrientationFeature, so a caller
    // compares words and must expect "" after a failed decode.
    std::string value;
    bool locked = false;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"value", &OrientationFeatureInfo::value},
                          framework::JsonField{"locked", &OrientationFeatureInfo::locked}};
    }
};

// Each layout-change event.
struct LayoutInfo {
    // _OnLayoutChange unpacks the record into width, height and orientation, in this order, so
    // subscribers never see the struct itself. A 0 here means the key was absent from text that
    // did decode.
    std::int32_t screenWidth = 0;
    std::int32_t screenHeight = 0;
    bool isLandscape = false;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"screenWidth", &LayoutInfo::screenWidth},
                          framework::JsonField{"screenHeight", &LayoutInfo::screenHeight},
                          framework::JsonField{"isLandscape", &LayoutInfo::isLandscape}};
    }
};

// Each chat-message event.
struct BarrageInfo {
    // A callback that receives this record got it from text that decoded, because other events are
    // dropped. Single members may still hold defaults when their keys were absent.
    std::string sendNick;
    std::string senderAvatarUrl;
    std::int32_t senderGender = 0;
    std::int32_t nobleLevel = 0;
    std::int32_t fansLevel = 0;
    std::string content;
    std::string unionId;
    std::string badgeName;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"sendNick", &BarrageInfo::sendNick},
                          framework::JsonField{"senderAvatarUrl", &BarrageInfo::senderAvatarUrl},
                          framework::JsonField{"senderGender", &BarrageInfo::senderGender},
                          framework::JsonField{"nobleLevel", &BarrageInfo::nobleLevel},
                          framework::JsonField{"fansLevel", &BarrageInfo::fansLevel},
                          framework::JsonField{"content", &BarrageInfo::content},
                          framework::JsonField{"unionId", &BarrageInfo::unionId},
                          framework::JsonField{"badgeName", &BarrageInfo::badgeName}};
    }
};

// Nested in ControlRequest.
struct ControlParam {
    // Filled by position, as in {ExtTypesWord(type), visible}, so the order of these two members
    // is part of how the facade builds requests. Despite the plural name it is given one word, for
    // example "app_panel".
    std::string extTypes;
    bool visible = false;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"extTypes", &ControlParam::extTypes},
                          framework::JsonField{"visible", &ControlParam::visible}};
    }
};

// Written by the control operations.
struct ControlRequest {
    // Selects the operation: "controlEntrance", "controlPanelLoad" or "controlPanelShow". The
    // three go through one plugin function, so this text is what tells them apart.
    std::string key;
    // Held by value and not as an optional, so a request has a param even when its members are
    // left at their defaults.
    ControlParam param;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"key", &ControlRequest::key},
                          framework::JsonField{"param", &ControlRequest::param}};
    }
};

// Read from a control answer whose code is 1.
struct ControlResponse {
    // Any code other than 1 also gives 0 here, because CommonOperate then passes a default-built
    // record without reading the text.
    std::int32_t status = 0;
    std::string msg;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"status", &ControlResponse::status},
                          framework::JsonField{"msg", &ControlResponse::msg}};
    }
};

// Nested in SendMessageOperateRequest.
struct SendMessageData {
    std::string message;
    // SendMessageToCurrentRoom writes 0 here, and SendMessageToTargetRoom writes the caller's
    // room.
    std::int32_t roomId = 0;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"message", &SendMessageData::message},
                          framework::JsonField{"roomId", &SendMessageData::roomId}};
    }
};

// Written by the message operations.
struct SendMessageOperateRequest {
    // Either "sendUserMessage" for the current room or "sendRoomMessage" for a given one. Key
    // comes first and param second because the facade fills them by position.
    std::string key;
    SendMessageData param;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"key", &SendMessageOperateRequest::key},
                          framework::JsonField{"param", &SendMessageOperateRequest::param}};
    }
};

// Read from a message answer whose code is 1.
struct SendMessageResponse {
    std::string message;
    // 0 is ambiguous in the same way as ControlResponse::status: the host may have sent it, or the
    // operation may have failed.
    std::int32_t res = 0;

    static constexpr auto JsonFields() {
        return std::tuple{framework::JsonField{"message", &SendMessageResponse::message},
                          framework::JsonField{"res", &SendMessageResponse::res}};
    }
};

}  // namespace hostext
