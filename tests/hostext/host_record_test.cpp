/*
 * Pins how the host's answer records map to and from JSON. Two template helpers do most of the
 * work: one decodes a full text and an empty object and compares what is written back, the other
 * walks a record's JsonFields() tuple and tries the 32-bit limits on its integer members. The
 * tests feed them lists of record types, so a new record is covered once it is added there. The
 * remaining tests show what a round trip cannot: a member whose C++ name differs from its JSON
 * name, nested records that may be absent, and input that does not fit.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/log.h"
#include "hostext/host_records.h"

namespace hostexttest {

using namespace hostext;

namespace {

// Turns a record back into text, the form in which the checks below compare records. The text
// follows the record's field order, so a field listed in another place gives a different string.
template <typename T>
std::string Written(const T& record) {
    framework::Json j;
    framework::JsonWrite(j, record);
    return framework::JsonDump(j);
}

// A text with every member set away from its default, in the records' order:
// read and written back it must come out byte for byte, so every JSON name
// and every member's place is checked.
template <typename T>
void ExpectFullAndEmpty(const std::string& full, const std::string& empty) {
    SCOPED_TRACE(full);
    // Opened before the first decode so that it catches what either decode logs. The last check
    // wants no lines, because members missing from an object are not an error.
    engine::Log::Capture log;
    auto record = framework::JsonDecode<T>(full, "test", "record");
    // An ASSERT returns from this helper alone, so a record that fails to decode does not keep the
    // calling test from trying the next one.
    ASSERT_TRUE(record);
    EXPECT_EQ(Written(*record), full);
    // An empty object leaves the members at their defaults: 0, false, empty text and no nested
    // record at all. That is why nobleInfo is missing from the blank text expected of
    // AdvanceUserInfo.
    auto blank = framework::JsonDecode<T>("{}", "test", "record");
    ASSERT_TRUE(blank);
    EXPECT_EQ(Written(*blank), empty);
    EXPECT_TRUE(log.Sink().Lines().empty());
}

// Every integer member holds a 32-bit integer, no more: one widened to 64
// bits would pass on answers the host's own int cannot carry.
template <typename T, typename Field>
void ExpectThirtyTwoBits(const Field& field) {
    using Member = std::remove_cvref_t<decltype(std::declval<T&>().*(field.member))>;
    // bool is excluded by hand because std::is_integral counts it as an integer. Text and nested
    // records drop out too, so the integers of a nested record are reached only when its own type
    // is listed in the test, as NobleInfo and ChannelInfo are.
    if constexpr (std::is_integral_v<Member> && !std::is_same_v<Member, bool>) {
        SCOPED_TRACE(field.name);
        const std::string name = field.name;
        // The four numbers sit on both sides of the two limits: 2147483647 and -2147483648 must
        // arrive unchanged, 2147483648 and -2147483649 must fail. A 64-bit member would take the
        // last two, and a narrower one could not hold the first two.
        auto top = framework::JsonDecode<T>("{\"" + name + "\":2147483647}", "test", "record");
        ASSERT_TRUE(top);
        EXPECT_EQ((*top).*(field.member), 2147483647);
        auto bottom = framework::JsonDecode<T>("{\"" + name + "\":-2147483648}", "test", "record");
        ASSERT_TRUE(bottom);
        // 2147483648 does not fit an int, so negating it would give a constant of a wider type;
        // -2147483647 - 1 stays an int.
        EXPECT_EQ((*bottom).*(field.member), -2147483647 - 1);
        EXPECT_FALSE(framework::JsonDecode<T>("{\"" + name + "\":2147483648}", "test", "record"));
        EXPECT_FALSE(framework::JsonDecode<T>("{\"" + name + "\":-2147483649}", "test", "record"));
    }
}

template <typename T>
void ExpectRecordIntegers() {
    // std::apply spreads the field tuple into the lambda's parameters and the comma fold checks
    // them in order. The lambda is generic because fields with different member types have
    // different types themselves.
    std::apply([](const auto&... field) { (ExpectThirtyTwoBits<T>(field), ...); }, T::JsonFields());
}

template <typename... T>
void ExpectIntegersOfThirtyTwoBits() {
    (ExpectRecordIntegers<T>(), ...);
}

}  // namespace

TEST(HostRecord, EveryIntegerMemberTakesExactlyThirtyTwoBits) {
    engine::Log::Capture quiet;
    // A record without integer members, such as HostInfo, passes with nothing checked; while it is
    // listed, an integer added to it later is tested at once.
    ExpectIntegersOfThirtyTwoBits<ExtInfo, UserInfo, ChannelInfo, NobleInfo, AdvanceUserInfo, RespChannelInfo,
                                  StreamerInfo, GiftConfig, HostInfo, LiveInfo, SubscriberSummary, ExtInitialParam,
                                  ViewerLatencyModeInfo, TidResp, BarrageFeatureInfo, EffectFeatureInfo,
                                  PlayerFeatureInfo, UIFeatureInfo, StreamFeatureInfo, OrientationFeatureInfo,
                                  LayoutInfo, BarrageInfo, ControlParam, ControlResponse, SendMessageData,
                                  SendMessageResponse>();
}

TEST(HostRecord, EveryRecordDecodesFromAFullAndFromAnEmptyAnswer) {
    ExpectFullAndEmpty<ExtInfo>(
        R"({"extUuid":"u","extName":"n","extVersion":"v","extVersionType":2,"extType":"t"})",
        R"({"extUuid":"","extName":"","extVersion":"","extVersionType":0,"extType":""})");
    ExpectFullAndEmpty<UserInfo>(
        R"({"userNick":"n","userAvatarUrl":"a","userLevel":3,"userUnionId":"u"})",
        R"({"userNick":"","userAvatarUrl":"","userLevel":0,"userUnionId":""})");
    // The deepest record: nobleInfo holds channelInfo, so this one text covers three types. Its
    // numbers run from 1 to 15 without a repeat, with err_code as the negative one, so a value
    // that lands under another name shows.
    ExpectFullAndEmpty<AdvanceUserInfo>(
        R"({"imid":1,"uid":2,"status":"s","err_code":-3,"rvzToken":"r","ticketType":"t","avatarUrl":"a",)"
        R"("sex":"x","name":"n","userLevel":4,"sign":"g","userCurrentExp":5,"nextLevelExp":6,"dailyExp":7,)"
        R"("nobleInfo":{"isNoble":true,"uid":8,"validDate":9,"nobleName":"nn","nobleLevel":10,"nobleNick":"nk",)"
        R"("channelInfo":{"tid":11,"sid":12,"pid":13,"presenterNick":"p","isGuard":true,"guardLevel":14,)"
        R"("isFans":true,"fansLevel":15,"fansName":"f"}},"isThirdPartyLogin":true})",
        R"({"imid":0,"uid":0,"status":"","err_code":0,"rvzToken":"","ticketType":"","avatarUrl":"","sex":"",)"
        R"("name":"","userLevel":0,"sign":"","userCurrentExp":0,"nextLevelExp":0,"dailyExp":0,)"
        R"("isThirdPartyLogin":false})");
    ExpectFullAndEmpty<RespChannelInfo>(
        R"({"aSid":"a","topSid":"t","subSid":"s","presenterId":1,"presenterName":"p","currentUid":2,)"
        R"("currentLogoUrl":"c","presenterLogoUrl":"l","durationAfterJoinSuccess":3,"gameId":"g",)"
        R"("subscribeState":4,"isLiving":5})",
        R"({"aSid":"","topSid":"","subSid":"","presenterId":0,"presenterName":"","currentUid":0,)"
        R"("currentLogoUrl":"","presenterLogoUrl":"","durationAfterJoinSuccess":0,"gameId":"",)"
        R"("subscribeState":0,"isLiving":0})");
    ExpectFullAndEmpty<StreamerInfo>(
        R"({"streamerNick":"n","streamerAvatarUrl":"a","streamerSex":1,"streamerRoomId":"r","streamerLevel":2,)"
        R"("streamerUnionId":"u"})",
        R"({"streamerNick":"","streamerAvatarUrl":"","streamerSex":0,"streamerRoomId":"","streamerLevel":0,)"
        R"("streamerUnionId":""})");
    ExpectFullAndEmpty<GiftConfig>(
        R"({"giftId":1,"giftName":"n","giftLogo":"l","giftGif":"g","giftPriceLumo":2,"giftPriceMossGem":3,)"
        R"("giftPricePearlGem":4})",
        R"({"giftId":0,"giftName":"","giftLogo":"","giftGif":"","giftPriceLumo":0,"giftPriceMossGem":0,)"
        R"("giftPricePearlGem":0})");
    ExpectFullAndEmpty<HostInfo>(R"({"name":"n","platform":"p","version":"v","baseVersion":"b"})",
                                 R"({"name":"","platform":"","version":"","baseVersion":""})");
    ExpectFullAndEmpty<LiveInfo>(
        R"({"gameName":"g","liveCount":1,"roomTitle":"r","startTime":2,"isOn":true,"gameId":3,"hasVideo":true,)"
        R"("template":"t","sourceType":4,"liveImmersion":5,"liveCompany":6})",
        R"({"gameName":"","liveCount":0,"roomTitle":"","startTime":0,"isOn":false,"gameId":0,"hasVideo":false,)"
        R"("template":"","sourceType":0,"liveImmersion":0,"liveCompany":0})");
    ExpectFullAndEmpty<SubscriberSummary>(R"({"subscribeCount":1})", R"({"subscribeCount":0})");
    ExpectFullAndEmpty<ExtInitialParam>(R"({"baseRoot":"b"})", R"({"baseRoot":""})");
    ExpectFullAndEmpty<ViewerLatencyModeInfo>(R"({"mode":1})", R"({"mode":0})");
    ExpectFullAndEmpty<TidResp>(
        R"({"lUid":1,"sGuid":"g","sToken":"t","sLumoUA":"u","sCookie":"c","iTokenType":2,"sDeviceInfo":"d"})",
        R"({"lUid":0,"sGuid":"","sToken":"","sLumoUA":"","sCookie":"","iTokenType":0,"sDeviceInfo":""})");
    ExpectFullAndEmpty<BarrageFeatureInfo>(R"({"enable":true})", R"({"enable":false})");
    ExpectFullAndEmpty<EffectFeatureInfo>(
        R"({"giftEffectEnable":true,"nobleEffectEnable":true})",
        R"({"giftEffectEnable":false,"nobleEffectEnable":false})");
    ExpectFullAndEmpty<PlayerFeatureInfo>(R"({"status":"playing","displayMode":"cover"})",
                                          R"({"status":"","displayMode":""})");
    ExpectFullAndEmpty<UIFeatureInfo>(R"({"activated":true})", R"({"activated":false})");
    ExpectFullAndEmpty<StreamFeatureInfo>(
        R"({"videoStreamStatus":"playing","audioStreamStatus":"paused"})",
        R"({"videoStreamStatus":"","audioStreamStatus":""})");
    ExpectFullAndEmpty<OrientationFeatureInfo>(R"({"value":"landscape","locked":true})",
                                               R"({"value":"","locked":false})");
    ExpectFullAndEmpty<LayoutInfo>(R"({"screenWidth":1080,"screenHeight":1920,"isLandscape":true})",
                                   R"({"screenWidth":0,"screenHeight":0,"isLandscape":false})");
    ExpectFullAndEmpty<BarrageInfo>(
        R"({"sendNick":"n","senderAvatarUrl":"a","senderGender":1,"nobleLevel":2,"fansLevel":3,"content":"c",)"
        R"("unionId":"u","badgeName":"b"})",
        R"({"sendNick":"","senderAvatarUrl":"","senderGender":0,"nobleLevel":0,"fansLevel":0,"content":"",)"
        R"("unionId":"","badgeName":""})");
    ExpectFullAndEmpty<ControlResponse>(R"({"status":1,"msg":"m"})", R"({"status":0,"msg":""})");
    ExpectFullAndEmpty<SendMessageResponse>(R"({"message":"m","res":1})",
                                            R"({"message":"","res":0})");
}

TEST(HostRecord, LiveInfoKeepsTheJsonNameTemplate) {
    // template is a C++ keyword, so the member cannot carry its JSON name. The round trip compares
    // text only; this reads the member itself.
    auto live = framework::JsonDecode<LiveInfo>(R"({"template":"arena"})", "test", "LiveInfo");
    ASSERT_TRUE(live);
    EXPECT_EQ(live->templateName, "arena");
}

TEST(HostRecord, AbsentNestedRecordsStayAbsent) {
    auto none = framework::JsonDecode<AdvanceUserInfo>(R"({"uid":1})", "test", "AdvanceUserInfo");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->nobleInfo);

    // An explicit null counts as absent: it neither fails the record nor creates a nobleInfo
    // filled with defaults.
    auto nullNoble =
        framework::JsonDecode<AdvanceUserInfo>(R"({"nobleInfo":null})", "test", "AdvanceUserInfo");
    ASSERT_TRUE(nullNoble);
    EXPECT_FALSE(nullNoble->nobleInfo);

    auto noChannel = framework::JsonDecode<AdvanceUserInfo>(R"({"nobleInfo":{"nobleLevel":3}})",
                                                            "test", "AdvanceUserInfo");
    // The && looks into the record only once it is known to exist, and the ASSERT guards the
    // dereferences below it.
    ASSERT_TRUE(noChannel && noChannel->nobleInfo);
    EXPECT_EQ(noChannel->nobleInfo->nobleLevel, 3);
    EXPECT_FALSE(noChannel->nobleInfo->channelInfo);

    // An empty object is present, unlike null or a missing name: channelInfo exists and its
    // members hold their defaults.
    auto emptyChannel = framework::JsonDecode<AdvanceUserInfo>(
        R"({"nobleInfo":{"channelInfo":{}}})", "test", "AdvanceUserInfo");
    ASSERT_TRUE(emptyChannel && emptyChannel->nobleInfo && emptyChannel->nobleInfo->channelInfo);
    EXPECT_EQ(emptyChannel->nobleInfo->channelInfo->fansLevel, 0);
}

TEST(HostRecord, UnknownMembersAreIgnoredAndMisfitsFailTheWholeRecord) {
    engine::Log::Capture log;
    // UserLevel differs from userLevel in case alone. Names match by exact case, so it is skipped
    // as unknown; had it matched, its text value would have failed the record.
    auto extra = framework::JsonDecode<UserInfo>(
        R"({"userLevel":5,"UserLevel":"x","more":{"a":[1]}})", "test", "UserInfo");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->userLevel, 5);

    // Values are not converted to fit: 1.5 is not cut to 1, "5" is not read as a number and 5 does
    // not become text. The last two entries are valid JSON whose top level is not an object.
    const char* misfits[] = {
        R"({"userLevel":2147483648})",
        R"({"userLevel":-2147483649})",
        R"({"userLevel":1.5})",
        R"({"userLevel":"5"})",
        R"({"userNick":5})",
        R"({"userNick":["a"]})",
        R"([])",
        R"("text")",
    };
    for (const char* text : misfits) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(framework::JsonDecode<UserInfo>(text, "test", "UserInfo"));
    }
    // A misfit inside a nested record fails the outer one as well, rather than leaving nobleInfo
    // absent. The number 1 is not accepted for a bool.
    EXPECT_FALSE(
        framework::JsonDecode<AdvanceUserInfo>(R"({"nobleInfo":{"isNoble":1}})", "test", "A"));
    EXPECT_FALSE(framework::JsonDecode<AdvanceUserInfo>(R"({"nobleInfo":"none"})", "test", "A"));
}

}  // namespace hostexttest
