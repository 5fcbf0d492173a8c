/*
 * Reads JSON arrays into typed vectors and writes them back, with records naming their members
 * through a tuple of names and member pointers. The Try calls return an optional that is empty on
 * failure; the plain ones return an empty vector then, which looks the same as an empty array. A
 * failure logs one line without quoting the input. ToJson puts the array into an object under
 * "items", so its output must be read with the Wrapped calls, as the plain ones expect a bare
 * array.
 */
#include "framework/json_helper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/log.h"

namespace frameworktest {

using framework::JsonField;
using framework::JsonHelper;

namespace {

struct Inner {
    bool flag = false;
    static constexpr auto JsonFields() { return std::tuple{JsonField{"flag", &Inner::flag}}; }
};

// Declared in an order that is not alphabetical, so written order shows.
struct Row {
    std::string zName;
    // A default other than 0 shows whether a missing member keeps the default or is zeroed.
    std::int32_t count = 7;
    bool on = false;
    // Missing and null both read as empty, and an empty value is left out when written.
    std::optional<Inner> inner;
    static constexpr auto JsonFields() {
        return std::tuple{JsonField{"zName", &Row::zName}, JsonField{"count", &Row::count},
                          JsonField{"on", &Row::on}, JsonField{"inner", &Row::inner}};
    }
};

}  // namespace

TEST(JsonHelper, ReadsRecordsKeepingDefaultsAndIgnoringUnknownMembers) {
    auto rows = JsonHelper::FromJson<Row>(
        R"([{"zName":"a","count":-2147483648,"on":true,"inner":{"flag":true},"extra":[1,{"x":2}]},)"
        R"({"count":3.0,"inner":null},{}])");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].zName, "a");
    // The lowest 32-bit value is still accepted; one less fails in the limits test below.
    EXPECT_EQ(rows[0].count, INT32_MIN);
    EXPECT_TRUE(rows[0].on);
    ASSERT_TRUE(rows[0].inner);
    EXPECT_TRUE(rows[0].inner->flag);
    // 3.0 has no fractional part and passes as an integer, whereas 1.5 is refused.
    EXPECT_EQ(rows[1].count, 3);
    EXPECT_FALSE(rows[1].inner);
    EXPECT_EQ(rows[2].zName, "");
    EXPECT_EQ(rows[2].count, 7);
    EXPECT_FALSE(rows[2].inner);
}

TEST(JsonHelper, EmptyArrayIsAnEmptyResultNotAFailure) {
    engine::Log::Capture log;
    auto parsed = JsonHelper::TryFromJson<Row>("[]");
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->empty());
    EXPECT_TRUE(JsonHelper::FromJson<int>(" [ ] ").empty());
    EXPECT_TRUE(log.Sink().Lines().empty());
}

TEST(JsonHelper, BadTextFailsWholeWithOneLineThatHidesTheText) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Text that does not parse gives the first reason; wrong types and ranges name the member. In
    // the out-of-range case the first record is good, yet nothing of it is returned. 2147483648 is
    // one above the 32-bit maximum, and 1e999 is too large even for a double.
    const Case cases[] = {
        {R"([{"zName":"SECRET")", "Invalid Json|"},
        {"SECRET", "Invalid Json|"},
        {"", "Invalid Json|"},
        {R"([{"zName":"SECRET"}], "items": [])", "Invalid Json|"},  // no splicing of members
        {R"({"zName":"SECRET"})", "expected an array"},
        {R"([{"zName":"SECRET"},{"count":2147483648}])", "count: number out of range"},
        {R"([{"zName":"SECRET","count":1.5}])", "count: expected an integer"},
        {R"([{"zName":"SECRET","count":1e999}])", "number out of range"},
        {R"([{"zName":"SECRET","count":"1"}])", "count: expected a number"},
        {R"([{"zName":"SECRET","on":1}])", "on: expected true or false"},
        {R"([{"zName":"SECRET","inner":[]}])", "inner: expected an object"},
        {R"([{"zName":5}])", "zName: expected a string"},
        {R"(["SECRET"])", "expected an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new capture per case, so that the line count starts at zero each time.
        engine::Log::Capture log;
        EXPECT_FALSE(JsonHelper::TryFromJson<Row>(c.text));
        EXPECT_TRUE(JsonHelper::FromJson<Row>(c.text).empty());
        // Two calls failed, one line each.
        ASSERT_EQ(log.Sink().Lines().size(), 2u);
        EXPECT_TRUE(log.Contains(c.reason));
        EXPECT_FALSE(log.Contains("SECRET"));
        EXPECT_FALSE(log.Contains("1e999"));
    }
}

TEST(JsonHelper, IntegerLimitsOfPlainArrays) {
    engine::Log::Capture log;
    EXPECT_EQ(JsonHelper::FromJson<std::int32_t>("[2147483647,-1,0]"),
              (std::vector<std::int32_t>{INT32_MAX, -1, 0}));
    // These values must fail and not wrap or clamp: one below the 32-bit minimum, a double far
    // beyond it, a negative for an unsigned type, and 2^64 - 1, which would turn into -1 as a
    // signed 64-bit number.
    EXPECT_FALSE(JsonHelper::TryFromJson<std::int32_t>("[-2147483649]"));
    EXPECT_FALSE(JsonHelper::TryFromJson<std::int32_t>("[1e300]"));
    EXPECT_FALSE(JsonHelper::TryFromJson<std::uint32_t>("[-1]"));
    EXPECT_FALSE(JsonHelper::TryFromJson<std::int64_t>("[18446744073709551615]"));
}

TEST(JsonHelper, WrappedReadsItemsAndTreatsMissingItemsAsEmpty) {
    engine::Log::Capture log;
    EXPECT_EQ(JsonHelper::FromJsonWrapped<std::string>(R"({ "items": ["a","b"], "other": 1})"),
              (std::vector<std::string>{"a", "b"}));
    // An object without items is a success with no elements, but a bare array is the wrong shape
    // and fails.
    auto missing = JsonHelper::TryFromJsonWrapped<std::string>(R"({"other":1})");
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->empty());
    EXPECT_FALSE(JsonHelper::TryFromJsonWrapped<std::string>("[]"));
}

TEST(JsonHelper, ToJsonWritesAWrapperInMemberOrder) {
    // The second record stays at its defaults: these are written out in full, and only the empty
    // inner is omitted.
    std::vector<Row> rows(2);
    rows[0].zName = "a\"b";
    rows[0].inner = Inner{true};
    EXPECT_EQ(JsonHelper::ToJson(rows),
              R"({"items":[{"zName":"a\"b","count":7,"on":false,"inner":{"flag":true}},)"
              R"({"zName":"","count":7,"on":false}]})");
    EXPECT_EQ(JsonHelper::ToJson(std::vector<int>{}), R"({"items":[]})");
    EXPECT_EQ(JsonHelper::ToJson(std::vector<int>{1, 2}, true),
              "{\n    \"items\": [\n        1,\n        2\n    ]\n}");

    // Back through the indented form: the escaped quote returns as a plain one, and the omitted
    // inner is empty again.
    auto back = JsonHelper::FromJsonWrapped<Row>(JsonHelper::ToJson(rows, true));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].zName, "a\"b");
    ASSERT_TRUE(back[0].inner);
    EXPECT_FALSE(back[1].inner);
}

TEST(JsonHelper, ToJsonReplacesBadUtf8InsteadOfFailing) {
    // The byte FF does not occur in valid UTF-8. It is written as U+FFFD, the three bytes EF BF
    // BD, and the x before it is kept.
    const std::string bad = "x\xff";
    EXPECT_EQ(JsonHelper::ToJson(std::vector<std::string>{bad}), "{\"items\":[\"x\xEF\xBF\xBD\"]}");
}

}  // namespace frameworktest
