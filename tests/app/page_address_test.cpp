/*
 * Checks how a page's query string becomes the argument list that the desktop's command line
 * parser reads. Tables of queries go through PageArguments with one fixed page location, and
 * accepted results are compared as whole vectors, so the order of the arguments counts as well as
 * their text. A refused query must give no value and an error that contains the expected phrase.
 * One test feeds the arguments on to ParseClientOptions, and the last one covers ParseDecimal by
 * itself.
 */
#include "app/page_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/client_options.h"
#include "app/parse_decimal.h"

namespace apptest {

using namespace app;

namespace {

// The origin's port, 8000, does not reach the game server's address: kOwnServer joins ws, for an
// http page, to the host name and port 7778. The origin matters for feedback-url, which is
// accepted only on the page's own server.
const PageLocation kPage{.protocol = "http:", .hostname = "192.0.2.7", .origin = "http://192.0.2.7:8000"};
const std::string kOwnServer = "ws://192.0.2.7:7778/game";

std::vector<std::string> Args(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

}  // namespace

TEST(PageAddressTest, TheAddressIsTheCommandLine) {
    const struct {
        const char* query;
        std::vector<std::string> args;
    } cases[] = {
        {"", Args({"tankbattle", "--server", "ws://192.0.2.7:7778/game"})},
        {"?language=French&mute", Args({"tankbattle", "--language", "French", "--mute", "--server", kOwnServer.c_str()})},
        // Form decoding, as browsers write queries; an empty part is nothing.
        {"seconds=2.5&&log-level=debug&language=Fran%C3%A7ais+x",
         Args({"tankbattle", "--seconds", "2.5", "--log-level", "debug", "--language", "Fran\xc3\xa7" "ais x", "--server",
               kOwnServer.c_str()})},
        {"script=join&trace=console&trace-every=30",
         Args({"tankbattle", "--script", "/assets/scripts/join.txt", "--trace", "/dev/stdout", "--trace-every", "30",
               "--server", kOwnServer.c_str()})},
        // A server named in the address gets a store of its own.
        {"server=wss%3A%2F%2Fgame.example%3A8443%2Fgame",
         Args({"tankbattle", "--server", "wss://game.example:8443/game", "--settings",
               "settings.json@wss://game.example:8443/game"})},
        {"server=ws://a:1/g&settings=mine.json",
         Args({"tankbattle", "--settings", "mine.json", "--server", "ws://a:1/g"})},
        {"bad=%zz%4", Args({"tankbattle", "--bad", "%zz%4", "--server", kOwnServer.c_str()})},
        {"feedback-url=http://192.0.2.7:8000/feedback/feedback.php",
         Args({"tankbattle", "--feedback-url", "http://192.0.2.7:8000/feedback/feedback.php", "--server",
               kOwnServer.c_str()})},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto args = PageArguments(c.query, kPage, error);
        // Has to stop the test on a refusal, since the next line dereferences the optional.
        ASSERT_TRUE(args.has_value()) << c.query << ": " << error;
        EXPECT_EQ(*args, c.args) << c.query;
    }
    std::string error;
    // An https page needs wss, and the brackets of an IPv6 host must survive. With an empty query
    // the server is the last argument, which is what back() reads.
    EXPECT_EQ(PageArguments("", {.protocol = "https:", .hostname = "[::1]", .origin = "https://[::1]"}, error)->back(), "wss://[::1]:7778/game");
}

// The second feedback-url row starts with the page's whole origin but runs on into a longer host,
// so a bare prefix comparison would accept it.
TEST(PageAddressTest, WhatThePageCannotDoOrALinkMustNotAskIsRefused) {
    const struct {
        const char* query;
        const char* error;
    } cases[] = {
        {"server=127.0.0.1:7777", "the page speaks WebSocket only"},
        {"server", "the page speaks WebSocket only"},
        {"router=127.0.0.1:7777", "router: the page speaks WebSocket only"},
        {"feedback-url=http://example.invalid/", "only an address on the page's own server"},
        {"feedback-url=http://192.0.2.7:8000.example.invalid/", "only an address on the page's own server"},
        {"log-file=x", "log-file: not available"},
        {"screenshot-every=1", "screenshot-every: not available"},
        {"headless", "headless: not available"},
        {"ca-file=/etc/ssl/x.pem", "ca-file: not available"},
        {"script=../etc/passwd", "the name of a script shipped with the page"},
        {"script=.hidden", "the name of a script shipped with the page"},
        {"trace=/tmp/t.jsonl", "the browser's console only"},
        {"settings=../x", "a store name"},
        {"Server=ws://a/", "not an option name"},
        {"--seconds=2", "not an option name"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(PageArguments(c.query, kPage, error).has_value()) << c.query;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.query << ": " << error;
    }
}

// The page's arguments go through the desktop's own parser.
TEST(PageAddressTest, ThePagesArgumentsParseAsTheDesktopsDo) {
    std::string error;
    std::vector<std::string> args = *PageArguments("?language=German&fixed-dt=0.02", kPage, error);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must stay unchanged until the parser
    // returns.
    for (std::string& a : args) argv.push_back(a.data());
    ClientOptions options;
    std::ostringstream out, err;
    const ParseOutcome parsed = ParseClientOptions(static_cast<int>(argv.size()), argv.data(), options, out, err);
    ASSERT_FALSE(parsed.exitCode) << err.str();
    EXPECT_EQ(options.language, "German");
    EXPECT_EQ(options.fixedDt, 0.02);
    ASSERT_TRUE(options.server.has_value());
    EXPECT_EQ(options.server->webSocketUrl, kOwnServer);
}

TEST(ParseDecimalTest, ReadsWhatFromCharsReads) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"2", true, 2.0},       {"0.5", true, 0.5},    {"-1.25", true, -1.25}, {"1e3", true, 1000.0},
        {".5", true, 0.5},      {"", false, 0},        {"+1", false, 0},       {" 1", false, 0},
        {"1 ", false, 0},       {"0x10", false, 0},    {"1e400", false, 0},    {"1.5s", false, 0},
        {"abc", false, 0},
    };
    for (const auto& c : cases) {
        // No row expects -7, so a parse that reports success without writing its result fails the
        // comparison below.
        double value = -7.0;
        EXPECT_EQ(ParseDecimal(c.text, value), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace apptest
