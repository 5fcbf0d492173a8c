/*
 * Answers the facade's bridge calls from one JSON object that is checked before a bridge exists.
 * FromFile reads the file and passes it to FromText, which limits, parses and validates the text,
 * then hands the object to the private constructor. The lookups rely on the types Validate has
 * checked and convert without testing again, so a new kind of entry needs its rule there first.
 * The loaded object stays as it was; the item store, the observers and the list of calls are what
 * change. Callbacks run from closures posted to the main thread, which own copies of their data.
 */
#include "hostext/scripted_host_bridge.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"

namespace hostext {

namespace {

constexpr const char* kTag = "ScriptedHost";
// Room for many answers of the facade's own limit.
constexpr std::size_t kMaxAnswersFileBytes = 4 * framework::kMaxJsonBytes;

// Together with kIntGetters this decides the type Validate demands under "values". A name in the
// wrong list would pass with a type that StringValue or IntValue cannot convert.
constexpr std::array kStringGetters = {"getRoomId",        "getExtUUID",     "getExtName",
                                       "getExtVersion",    "getExtPType",    "getHostName",
                                       "getHostPlatform",  "getHostVersion", "getUserNickName",
                                       "getUserAvatarUrl", "getUserSex"};
constexpr std::array kIntGetters = {"getExtType",         "getLumoUid",     "getLoginLumoUid",
                                    "getForegroundState", "getAppearState", "getUserLevel"};
// Requests whose answer may be any JSON value, because AnswerText can turn each kind into text.
constexpr std::array kTextRequests = {"getExtInfo",
                                      "getMoreUserInfo",
                                      "getUserInfo",
                                      "getViewerLatencyMode",
                                      "getStreamerInfo",
                                      "getGiftConfig",
                                      "getHostInfo",
                                      "getLiveRoomBarrageFeatureInfo",
                                      "getLiveRoomEffectFeatureInfo",
                                      "getLiveRoomPlayerFeatureInfo",
                                      "getLiveRoomUIFeatureInfo",
                                      "getLiveRoomStreamFeatureInfo",
                                      "getLiveRoomOrientationFeatureInfo",
                                      "getToken",
                                      "getLiveInfo",
                                      "getSubscriberSummary",
                                      "getInitialParam",
                                      "getTid",
                                      "currentChannelInfo"};
// Requests whose answer must pass IsIntCode, since CodeRequest converts it straight to int.
constexpr std::array kCodeRequests = {"setViewerLatencyMode",
                                      "setLiveRoomBarrageFeature",
                                      "setLiveRoomEffectFeature",
                                      "setLiveRoomPlayerFeature",
                                      "setLiveRoomUIFeature",
                                      "setLiveRoomStreamFeature",
                                      "setLiveRoomOrientationFeature",
                                      "share",
                                      "getSubscribeInfo",
                                      "sendGift",
                                      "advancedSendGift",
                                      "openUrl",
                                      "reportText",
                                      "showLogin"};

template <size_t N>
bool Among(const std::array<const char*, N>& names, std::string_view name) {
    // Comparing a const char* with a string_view compares the characters, not the pointers.
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Accepts whole numbers that fit an int, so later get<int>() calls cannot cut them: 2147483647
// passes, 2147483648 does not, and neither does 1.0, which is stored as a float.
bool IsIntCode(const Json& j) {
    if (!j.is_number_integer()) return false;
    // The parser stores non-negative integers as unsigned. They are compared as such, because
    // 18446744073709551615 read as int64 would become -1 and pass.
    if (j.is_number_unsigned())
        return j.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX);
    const auto v = j.get<std::int64_t>();
    return v >= INT32_MIN && v <= INT32_MAX;
}

// Names in errors are the file's keys, never its values.
std::string Validate(const Json& script) {
    // The first problem found is returned as text and ends the check; an empty string means the
    // script is accepted.
    if (!script.is_object()) return "the answers file must hold one JSON object";
    for (const auto& [part, body] : script.items()) {
        if (part == "values") {
            if (!body.is_object()) return "\"values\" must be an object";
            for (const auto& [name, value] : body.items()) {
                if (Among(kStringGetters, name)) {
                    if (!value.is_string()) return "values." + name + " must be a string";
                } else if (Among(kIntGetters, name)) {
                    if (!IsIntCode(value)) return "values." + name + " must be a 32-bit integer";
                } else {
                    // Unknown names are refused rather than skipped, so a misspelt getter shows up
                    // on load and not as a stub value later.
                    return "values." + name + " is not a getter of the bridge";
                }
            }
        } else if (part == "answers") {
            if (!body.is_object()) return "\"answers\" must be an object";
            for (const auto& [name, value] : body.items()) {
                // No type check here: even null is an answer, and differs from leaving the name
                // out.
                if (Among(kTextRequests, name)) continue;
                if (Among(kCodeRequests, name)) {
                    if (!IsIntCode(value))
                        return "answers." + name + " must be a 32-bit integer code";
                } else if (name == "commonOperate") {
                    if (!value.is_object())
                        return "answers.commonOperate must be an object of request keys";
                    for (const auto& [key, answer] : value.items()) {
                        // The "code" member has to exist, because CodeAndTextRequest reads it with
                        // a const operator[], which must not be used on a missing key. "text" may
                        // be absent or of any type.
                        if (!answer.is_object() || !answer.contains("code") ||
                            !IsIntCode(answer["code"])) {
                            return "answers.commonOperate." + key +
                                   " must be {\"code\": integer, \"text\": ...}";
                        }
                    }
                } else if (name == "getItem") {
                    // CodeAndTextRequest serves getItem from the store before it looks at
                    // "answers", so an entry here would have no effect.
                    return "answers.getItem: getItem answers from \"items\"";
                } else {
                    return "answers." + name + " is not a request of the bridge";
                }
            }
        } else if (part == "items") {
            if (!body.is_object()) return "\"items\" must be an object";
            for (const auto& [key, value] : body.items()) {
                if (!value.is_string()) return "items." + key + " must be a string";
            }
        } else if (part == "events") {
            if (!body.is_object()) return "\"events\" must be an object";
            for (const auto& [name, value] : body.items()) {
                // These two are keyed by topic, one level deeper than the layout and barrage
                // lists, matching the extra lookup in Subscribe. The list elements may be any JSON
                // value.
                if (name == "observerOn" || name == "onMessage") {
                    if (!value.is_object())
                        return "events." + name + " must be an object of topics";
                    for (const auto& [topic, list] : value.items()) {
                        if (!list.is_array())
                            return "events." + name + "." + topic + " must be a list";
                    }
                } else if (name == "onLayoutChange" || name == "onBarrageChange") {
                    if (!value.is_array()) return "events." + name + " must be a list";
                } else {
                    return "events." + name + " is not a subscription of the bridge";
                }
            }
        } else {
            return "\"" + part + "\" is not a part of an answers file";
        }
    }
    return {};
}

// A string goes as it is; anything else as compact JSON.
std::string AnswerText(const Json& value) {
    return value.is_string() ? value.get<std::string>() : framework::JsonDump(value);
}

// Null means the key is absent or `object` is not an object; a key holding JSON null still gives a
// pointer. The pointer leads into `object`, so it is good only while that lives unchanged.
const Json* Find(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The closure holds copies and nothing of the bridge, so a posted text still arrives if the
// observer is removed or the bridge destroyed before it runs.
void PostText(HostStringCallback cb, int requestId, std::string text) {
    engine::MainThread::Post([cb, requestId, text = std::move(text)] { cb(requestId, text); });
}

}  // namespace

std::unique_ptr<ScriptedHostBridge> ScriptedHostBridge::FromText(std::string_view text,
                                                                 std::string& error) {
    // The limits are tested before the parser sees the text.
    if (std::string refused = framework::JsonLimitError(text, kMaxAnswersFileBytes); !refused.empty()) {
        error = "not an answers file: " + refused;
        return nullptr;
    }
    Json script;
    try {
        script = Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        // Only the position is reported, because the exception's own message can quote the text
        // near the error.
        error = "not valid JSON (at byte " + std::to_string(e.byte) + ")";
        return nullptr;
    } catch (const nlohmann::json::exception&) {
        // Must come after the parse_error handler, whose type derives from this one. A number such
        // as 1e999 ends up here.
        error = "not valid JSON (a number out of range)";
        return nullptr;
    }
    // This also clears whatever `error` held before when the script is accepted.
    error = Validate(script);
    if (!error.empty()) return nullptr;
    // std::make_unique cannot reach the private constructor.
    return std::unique_ptr<ScriptedHostBridge>(new ScriptedHostBridge(std::move(script)));
}

std::unique_ptr<ScriptedHostBridge> ScriptedHostBridge::FromFile(const std::string& path,
                                                                 std::string& error) {
    // Binary mode keeps the bytes as they are, so positions in parse errors match the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return nullptr;
    }
    std::error_code ec;
    // Tested before reading, so an oversized file is not loaded into memory. If the size cannot be
    // found, reading goes on and FromText applies the same limit to the text.
    if (const auto size = std::filesystem::file_size(path, ec); !ec && size > kMaxAnswersFileBytes) {
        error = path + ": not an answers file: " + std::to_string(size) + " bytes, over " +
                std::to_string(kMaxAnswersFileBytes);
        return nullptr;
    }
    std::ostringstream text;
    // An empty file leaves `text` empty, which is not valid JSON, so FromText refuses it.
    text << in.rdbuf();
    auto bridge = FromText(text.str(), error);
    if (!bridge) error = path + ": " + error;
    return bridge;
}

ScriptedHostBridge::ScriptedHostBridge(Json script) : mScript(std::move(script)) {
    // The items are copied out because setItem and removeItem change them. They are the starting
    // content only; later reads do not go back to mScript.
    if (const Json* items = Find(mScript, "items")) {
        for (const auto& [key, value] : items->items()) mItems[key] = value.get<std::string>();
    }
}

std::string ScriptedHostBridge::StringValue(std::string_view fn) {
    // Recorded before the lookup, as in the other overrides, so Calls() also lists functions the
    // script has nothing for.
    mCalls.emplace_back(fn);
    const Json* values = Find(mScript, "values");
    const Json* value = values ? Find(*values, fn) : nullptr;
    return value ? value->get<std::string>() : HostBridge::StringValue(fn);
}

int ScriptedHostBridge::IntValue(std::string_view fn) {
    mCalls.emplace_back(fn);
    const Json* values = Find(mScript, "values");
    const Json* value = values ? Find(*values, fn) : nullptr;
    // The conversion does not check the range; Validate has already done so through IsIntCode.
    return value ? value->get<int>() : HostBridge::IntValue(fn);
}

void ScriptedHostBridge::Unanswered(std::string_view fn) {
    engine::Log::Info(kTag, "No canned answer|{}", fn);
}

// The arguments are ignored: a function gives the same answer however it is called.
void ScriptedHostBridge::TextRequest(std::string_view fn, int requestId, const Json&,
                                     HostStringCallback cb) {
    mCalls.emplace_back(fn);
    const Json* answers = Find(mScript, "answers");
    const Json* answer = answers ? Find(*answers, fn) : nullptr;
    // The callback is dropped here, so the requester keeps waiting, as it would with a host that
    // stays silent.
    if (!answer) return Unanswered(fn);
    PostText(cb, requestId, AnswerText(*answer));
}

void ScriptedHostBridge::CodeRequest(std::string_view fn, int requestId, const Json&,
                                     HostIntCallback cb) {
    mCalls.emplace_back(fn);
    const Json* answers = Find(mScript, "answers");
    const Json* answer = answers ? Find(*answers, fn) : nullptr;
    if (!answer) return Unanswered(fn);
    // Converted now, so the closure carries a plain int and no pointer into mScript.
    const int code = answer->get<int>();
    engine::MainThread::Post([cb, requestId, code] { cb(requestId, code); });
}

void ScriptedHostBridge::CodeAndTextRequest(std::string_view fn, int requestId, const Json& args,
                                            HostIntAndStringCallback cb) {
    mCalls.emplace_back(fn);
    // A missing or non-string first argument becomes an empty string and is looked up or parsed as
    // such.
    const std::string arg =
        !args.empty() && args[0].is_string() ? args[0].get<std::string>() : std::string();
    if (fn == "getItem") {
        const auto it = mItems.find(arg);
        // The code tells a missing key from an empty value: with items {"a": ""}, "a" gives 1 and
        // "b" gives 0, both with empty text. The value is taken now, so a setItem made before the
        // callback runs does not alter it.
        const int code = it == mItems.end() ? 0 : 1;
        std::string value = it == mItems.end() ? std::string() : it->second;
        engine::MainThread::Post(
            [cb, requestId, code, value = std::move(value)] { cb(requestId, code, value); });
        return;
    }
    // commonOperate: the answer is chosen by the request's key.
    const auto request = framework::JsonParse(arg, kTag, "commonOperate request");
    // Points into `request`, which has to outlive the lookups and the log call below.
    const Json* key = request ? Find(*request, "key") : nullptr;
    const Json* answers = Find(mScript, "answers");
    const Json* byKey = answers ? Find(*answers, "commonOperate") : nullptr;
    // The is_string test must come first, since get_ref throws on another type. For {"key":
    // "controlEntrance"} and a script entry {"code": 1, "text": {"a": 2}}, the callback gets 1 and
    // {"a":2}.
    const Json* answer = byKey && key && key->is_string()
                             ? Find(*byKey, key->get_ref<const std::string&>())
                             : nullptr;
    // Logs the request's key when there is one, as the function name alone would not say which
    // entry to add.
    if (!answer)
        return Unanswered(key && key->is_string() ? key->get_ref<const std::string&>() : fn);
    const int code = (*answer)["code"].get<int>();
    const Json* text = Find(*answer, "text");
    std::string value = text ? AnswerText(*text) : std::string();
    engine::MainThread::Post(
        [cb, requestId, code, value = std::move(value)] { cb(requestId, code, value); });
}

void ScriptedHostBridge::Subscribe(std::string_view fn, int requestId, const Json& args,
                                   HostStringCallback cb) {
    mCalls.emplace_back(fn);
    const Json* events = Find(mScript, "events");
    const Json* list = events ? Find(*events, fn) : nullptr;
    if (fn == "observerOn" || fn == "onMessage") {
        const std::string topic =
            !args.empty() && args[0].is_string() ? args[0].get<std::string>() : std::string();
        // Stored before the events are looked up, so a topic without canned events can still
        // receive observerEmit. A second observerOn for a topic replaces the first; onMessage
        // subscribers are not stored.
        if (fn == "observerOn") mObservers[topic] = Observer{requestId, cb};
        list = list ? Find(*list, topic) : nullptr;
    }
    // A subscription without events is normal and is not logged as unanswered.
    if (!list) return;
    for (const auto& event : *list) PostText(cb, requestId, AnswerText(event));
}

void ScriptedHostBridge::Call(std::string_view fn, const Json& args) {
    mCalls.emplace_back(fn);
    // Missing or non-string arguments read as empty, so setItem with a number stores an empty
    // string.
    auto arg = [&](size_t i) {
        return i < args.size() && args[i].is_string() ? args[i].get<std::string>() : std::string();
    };
    if (fn == "setItem") {
        mItems[arg(0)] = arg(1);
    } else if (fn == "removeItem") {
        mItems.erase(arg(0));
    } else if (fn == "observerOff") {
        // Stops later emits only; texts already posted still arrive.
        mObservers.erase(arg(0));
    } else if (fn == "observerEmit") {
        const auto it = mObservers.find(arg(0));
        // The text goes out under the request id of the subscription, not of this call. Without an
        // observer for the topic it is dropped.
        if (it != mObservers.end()) PostText(it->second.cb, it->second.requestId, arg(1));
    } else {
        HostBridge::Call(fn, args);
    }
}

}  // namespace hostext
