#pragma once

// JSON object mapping for plain records, and JsonHelper for bare JSON arrays.
//
// A record opts in by listing its members once, in the order they are written:
//
//     struct GiftConfig {
//         int32_t giftId = 0;
//         std::string giftName;
//         static constexpr auto JsonFields() {
//             return std::tuple{framework::JsonField{"giftId", &GiftConfig::giftId},
//                               framework::JsonField{"giftName", &GiftConfig::giftName}};
//         }
//     };
//
// Reading keeps the defaults of members the text lacks (or gives as null) and
// ignores members the record does not have. A member of the wrong type, an
// integer outside its C++ type or a fraction where an integer belongs fails the
// whole read: a half-filled record is never handed on. A nested record held in
// std::optional stays empty when the text lacks it. Writing keeps member order
// (nlohmann::ordered_json) and leaves out empty optionals.
//
// NOTE: texts come from outside (the host app, packaged files). Failures are
// logged without the text itself: it may carry tokens or cookies.

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace framework {

using Json = nlohmann::ordered_json;

// Thrown by the readers below; JsonHelper and record decoders catch it at
// their boundary.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <typename Record, typename Member>
struct JsonField {
    const char* name;
    Member Record::*member;
};
template <typename Record, typename Member>
JsonField(const char*, Member Record::*) -> JsonField<Record, Member>;

template <typename T>
concept JsonRecord = requires {
    T::JsonFields();
};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

// Reads one JSON value into `out`, with the checks above. `what` names the
// value in the error (a member name, "items[3]").
template <typename T>
void JsonRead(const Json& j, T& out, std::string_view what);

template <typename T>
void JsonReadInteger(const Json& j, T& out, std::string_view what) {
    using Limits = std::numeric_limits<T>;
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(Limits::max())) {
            throw JsonReadError(std::string(what) + ": number out of range");
        }
        out = static_cast<T>(v);
    } else if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if constexpr (std::is_signed_v<T>) {
            if (v < static_cast<std::int64_t>(Limits::min()) ||
                v > static_cast<std::int64_t>(Limits::max())) {
                throw JsonReadError(std::string(what) + ": number out of range");
            }
        } else {
            if (v < 0 ||
                static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(Limits::max())) {
                throw JsonReadError(std::string(what) + ": number out of range");
            }
        }
        out = static_cast<T>(v);
    } else if (j.is_number_float()) {
        // 3.0 is an integer written by a sloppy writer; 3.5 is not.
        const double v = j.get<double>();
        if (!std::isfinite(v) || v != std::trunc(v)) {
            throw JsonReadError(std::string(what) + ": expected an integer");
        }
        if (v < static_cast<double>(Limits::min()) || v > static_cast<double>(Limits::max())) {
            throw JsonReadError(std::string(what) + ": number out of range");
        }
        out = static_cast<T>(v);
    } else {
        throw JsonReadError(std::string(what) + ": expected a number");
    }
}

template <JsonRecord R>
void JsonReadRecord(const Json& j, R& out, std::string_view what) {
    if (!j.is_object()) throw JsonReadError(std::string(what) + ": expected an object");
    std::apply(
        [&](const auto&... field) {
            auto readOne = [&](const auto& f) {
                const auto it = j.find(f.name);
                if (it == j.end() || it->is_null()) return;
                JsonRead(*it, out.*(f.member), f.name);
            };
            (readOne(field), ...);
        },
        R::JsonFields());
}

template <typename T>
void JsonRead(const Json& j, T& out, std::string_view what) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) throw JsonReadError(std::string(what) + ": expected true or false");
        out = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        JsonReadInteger(j, out, what);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) throw JsonReadError(std::string(what) + ": expected a number");
        const double v = j.get<double>();
        if (std::isfinite(v) && std::fabs(v) > static_cast<double>(std::numeric_limits<T>::max())) {
            throw JsonReadError(std::string(what) + ": number out of range");
        }
        out = static_cast<T>(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) throw JsonReadError(std::string(what) + ": expected a string");
        out = j.get_ref<const std::string&>();
    } else if constexpr (IsOptional<T>::value) {
        if (j.is_null()) {
            out.reset();
            return;
        }
        typename T::value_type value{};
        JsonRead(j, value, what);
        out = std::move(value);
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) throw JsonReadError(std::string(what) + ": expected an array");
        T values;
        values.reserve(j.size());
        for (const auto& element : j) {
            typename T::value_type value{};
            JsonRead(element, value, what);
            values.push_back(std::move(value));
        }
        out = std::move(values);
    } else if constexpr (JsonRecord<T>) {
        JsonReadRecord(j, out, what);
    } else {
        // Anything else brings its own from_json; nlohmann's errors are caught
        // at the same boundary as ours.
        j.get_to(out);
    }
}

template <typename T>
void JsonWrite(Json& j, const T& value) {
    if constexpr (IsOptional<T>::value) {
        if (value) {
            JsonWrite(j, *value);
        } else {
            j = nullptr;
        }
    } else if constexpr (IsVector<T>::value) {
        j = Json::array();
        for (const auto& element : value) {
            Json e;
            JsonWrite(e, element);
            j.push_back(std::move(e));
        }
    } else if constexpr (JsonRecord<T>) {
        j = Json::object();
        std::apply(
            [&](const auto&... field) {
                auto writeOne = [&](const auto& f) {
                    const auto& member = value.*(f.member);
                    if constexpr (IsOptional<std::remove_cvref_t<decltype(member)>>::value) {
                        if (!member) return;
                    }
                    JsonWrite(j[f.name], member);
                };
                (writeOne(field), ...);
            },
            T::JsonFields());
    } else {
        j = value;
    }
}

// Compact text (no white space) or text indented by four spaces. Strings that
// are not valid UTF-8 have the bad bytes replaced rather than failing.
std::string JsonDump(const Json& j, bool prettyPrint = false);

// Limits of a JSON text from outside. No record nests past a few levels;
// deeper input would only run the reader and the copies of what it built
// (which recurse) out of stack.
inline constexpr std::size_t kMaxJsonBytes = std::size_t{1} << 20;
inline constexpr int kMaxJsonDepth = 64;

// Why `text` is refused before it is parsed ("nested deeper than 64
// levels", "2000000 bytes, over 1048576"), or empty when it is within the
// limits.
std::string JsonLimitError(std::string_view text, std::size_t maxBytes = kMaxJsonBytes);

// Parses `text`, or logs one line under `tag` ("Invalid Json|<what> at byte
// <n>": the position, never the text; or the limit it is over) and returns
// nothing.
std::optional<Json> JsonParse(std::string_view text, std::string_view tag, std::string_view what);

// One line under `tag`: "Json Read Fail|<what>: <reason>".
void JsonLogReadFailure(std::string_view tag, std::string_view what, std::string_view reason);

// Decodes a whole value of type T from `text`; logs one line under `tag` and
// returns nothing when the text is not JSON or does not fit T. `what` names
// the value in that line.
template <typename T>
std::optional<T> JsonDecode(std::string_view text, std::string_view tag, std::string_view what) {
    auto parsed = JsonParse(text, tag, what);
    if (!parsed) return std::nullopt;
    try {
        T value{};
        JsonRead(*parsed, value, what);
        return value;
    } catch (const JsonReadError& e) {
        JsonLogReadFailure(tag, what, e.what());
    } catch (const nlohmann::json::exception& e) {
        JsonLogReadFailure(tag, what, e.what());
    }
    return std::nullopt;
}

// Reads and writes JSON arrays of records by way of a wrapper object with
// one member, "items".
class JsonHelper {
public:
    template <typename T>
    struct Wrapper {
        std::vector<T> items;
        static constexpr auto JsonFields() {
            return std::tuple{JsonField{"items", &Wrapper::items}};
        }
    };

    // `jsonArray` holds a bare JSON array. Returns an empty array, after one
    // log line, when it does not decode.
    template <typename T>
    static std::vector<T> FromJson(std::string_view jsonArray) {
        return TryFromJson<T>(jsonArray).value_or(std::vector<T>{});
    }

    // `jsonObject` holds an object with an "items" array; without one the
    // result is empty.
    template <typename T>
    static std::vector<T> FromJsonWrapped(std::string_view jsonObject) {
        return TryFromJsonWrapped<T>(jsonObject).value_or(std::vector<T>{});
    }

    // The same, telling a failure (nothing) from an empty array.
    template <typename T>
    static std::optional<std::vector<T>> TryFromJson(std::string_view jsonArray) {
        // The array is parsed on its own rather than spliced into a wrapper's
        // text, so text after the array cannot add members of its own.
        auto parsed = JsonParse(jsonArray, kTag, "FromJson");
        if (!parsed) return std::nullopt;
        Json wrapped = Json::object();
        wrapped["items"] = std::move(*parsed);
        return ReadWrapper<T>(wrapped, "FromJson");
    }

    template <typename T>
    static std::optional<std::vector<T>> TryFromJsonWrapped(std::string_view jsonObject) {
        auto parsed = JsonParse(jsonObject, kTag, "FromJsonWrapped");
        if (!parsed) return std::nullopt;
        return ReadWrapper<T>(*parsed, "FromJsonWrapped");
    }

    // Always an object {"items": [...]}, not a bare array.
    template <typename T>
    static std::string ToJson(const std::vector<T>& array, bool prettyPrint = false) {
        Wrapper<T> wrapper{array};
        Json j;
        JsonWrite(j, wrapper);
        return JsonDump(j, prettyPrint);
    }

private:
    static constexpr std::string_view kTag = "JsonHelper";

    template <typename T>
    static std::optional<std::vector<T>> ReadWrapper(const Json& j, std::string_view what) {
        try {
            Wrapper<T> wrapper;
            JsonRead(j, wrapper, "items");
            return std::move(wrapper.items);
        } catch (const JsonReadError& e) {
            JsonLogReadFailure(kTag, what, e.what());
        } catch (const nlohmann::json::exception& e) {
            JsonLogReadFailure(kTag, what, e.what());
        }
        return std::nullopt;
    }
};

}  // namespace framework
