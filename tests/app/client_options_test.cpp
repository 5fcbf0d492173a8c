/*
 * Checks how the client's command line becomes ClientOptions, and how it is refused. Most tests
 * hand a list of arguments to Parse and look at what comes back: the options, the text for
 * standard output and errors, and an exit code that is set only when the program should end at
 * once. The last two tests call ParseServerAddress directly, to see the parts of an address that
 * the option tests do not reach.
 */
#include "app/client_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/parse_options.h"

namespace apptest {

using namespace app;

namespace {

TEST(ClientOptions, DefaultsWithNoArguments) {
    Parsed p = Parse({});
    // No exit code means the client would go on to run. Asserted, since the options say little
    // after a refused command line.
    ASSERT_FALSE(p.outcome.exitCode);
    EXPECT_FALSE(p.options.server);
    EXPECT_EQ(p.options.screenWidth, 1136);
    EXPECT_EQ(p.options.screenHeight, 640);
    EXPECT_EQ(p.options.traceEvery, 1);
    EXPECT_FALSE(p.options.fixedDt);
    EXPECT_FALSE(p.options.reachability);
    EXPECT_FALSE(p.options.showFps);  // the frame-rate readout is a developer's
    EXPECT_FALSE(p.options.sound);
}

// Values are chosen to differ from the defaults, for example 800x600 against 1136x640, so an
// option that was ignored shows up. --router cannot join in, because it excludes --server.
TEST(ClientOptions, EveryOptionIsRead) {
    Parsed p = Parse({"--server", "127.0.0.1:4567", "--settings", "/tmp/s.json", "--headless", "--mute", "--sound",
                      "--show-fps", "--fixed-dt",
                      "0.02", "--seconds", "3.5", "--frames", "10", "--trace", "/tmp/t.jsonl", "--trace-every", "5",
                      "--log-file", "/tmp/l.log", "--log-level", "debug", "--screen", "800x600", "--language",
                      "English", "--reachability", "lan"});
    // Prints the parser's own message on failure, which names the argument it refused.
    ASSERT_FALSE(p.outcome.exitCode) << p.err;
    const ClientOptions& o = p.options;
    EXPECT_TRUE(o.mute);
    EXPECT_TRUE(o.sound);
    EXPECT_TRUE(o.showFps);
    ASSERT_TRUE(o.server);
    EXPECT_EQ(o.server->host, "127.0.0.1");
    EXPECT_EQ(o.server->port, 4567);
    EXPECT_EQ(o.settingsFile, "/tmp/s.json");
    EXPECT_TRUE(o.headless);
    EXPECT_DOUBLE_EQ(*o.fixedDt, 0.02);
    EXPECT_DOUBLE_EQ(*o.seconds, 3.5);
    EXPECT_EQ(*o.frames, 10);
    EXPECT_EQ(o.traceFile, "/tmp/t.jsonl");
    EXPECT_EQ(o.traceEvery, 5);
    EXPECT_EQ(o.logFile, "/tmp/l.log");
    EXPECT_EQ(o.logLevel, engine::LogLevel::Debug);
    EXPECT_EQ(o.screenWidth, 800);
    EXPECT_EQ(o.screenHeight, 600);
    EXPECT_EQ(o.language, "English");
    EXPECT_EQ(o.reachability, ReachabilityOverride::Lan);
}

TEST(ClientOptions, HelpExitsZeroAndListsOptions) {
    Parsed p = Parse({"--help"});
    ASSERT_TRUE(p.outcome.exitCode);
    EXPECT_EQ(*p.outcome.exitCode, 0);
    // A new option belongs in this list too; the loop cannot notice one that is missing from it.
    for (const char* opt : {"--server", "--router", "--ca-file", "--settings", "--headless", "--mute", "--sound",
                            "--show-fps", "--version",
                            "--fixed-dt", "--seconds", "--frames", "--script",
                            "--trace", "--trace-every", "--log-file", "--log-level", "--screen", "--language",
                            "--reachability"}) {
        EXPECT_NE(p.out.find(opt), std::string::npos) << opt;
    }
    // Bounds are said in words, never as the parser's internal ranges.
    EXPECT_EQ(p.out.find(" in ["), std::string::npos) << p.out;
    EXPECT_EQ(p.out.find("POSITIVE"), std::string::npos) << p.out;

    p = Parse({"--version"});
    ASSERT_TRUE(p.outcome.exitCode);
    EXPECT_EQ(*p.outcome.exitCode, 0);
    // Compared whole, line end included, so a change of version has to be made here as well.
    EXPECT_EQ(p.out, "0.1.1\n");
}

TEST(ClientOptions, BadValuesExitNonZeroWithAMessage) {
    // mentions is a part of the expected error text, not all of it, which leaves the rest of the
    // wording free to change.
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    // Values sit just outside what is allowed: 65536 is one above the highest port, and 0 frames
    // one below the lowest count. Others are well formed alone but wrong together, such as
    // --router with --server, or --trace-every without --trace.
    const std::vector<Case> cases = {
        {{"--server", "localhost"}, "HOST:PORT"},
        {{"--server", ":80"}, "host is empty"},
        {{"--server", "h:0"}, "port"},
        {{"--server", "h:65536"}, "port"},
        {{"--server", "h:12x"}, "port"},
        {{"--server", "ftp://h:21/x"}, "Unsupported protocol: ftp"},
        {{"--server", "ws://:80/x"}, "host is empty"},
        {{"--server", "wss://h:99999/"}, "port"},
        // The query may carry a token: the message quotes the address without it.
        {{"--server", "wss://h:99999/game?token=SECRET#SECRET"}, "in 'wss://h:99999/game'"},
        {{"--server", "ws://user:SECRET@:80/x?token=SECRET"}, "host is empty in 'ws://:80/x'"},
        {{"--ca-file", "/nonexistent/ca.pem"}, "ca-file"},
        {{"--router", "h"}, "HOST:PORT"},
        {{"--router", "h:1", "--server", "h:2"}, "excludes"},
        {{"--fixed-dt", "0"}, "fixed-dt"},
        {{"--fixed-dt", "abc"}, "fixed-dt"},
        {{"--seconds", "-1"}, "--seconds: must be a number of seconds above 0, got -1"},
        {{"--seconds", "nan"}, "above 0"},
        {{"--frames", "0"}, "frames"},
        {{"--trace-every", "3"}, "trace"},  // needs --trace
        {{"--trace", "x", "--trace-every", "0"}, "trace-every"},
        {{"--screen", "800"}, "WxH"},
        {{"--screen", "0x600"}, "WxH"},
        {{"--log-level", "loud"}, "log-level"},
        {{"--reachability", "wifi"}, "reachability"},
        {{"--script", "/nonexistent/script.txt"}, "script"},
        {{"--settings", "/tmp"}, "/tmp is a directory"},
        {{"--no-such-option"}, "no-such-option"},
    };
    for (const Case& c : cases) {
        Parsed p = Parse(c.args);
        // Asserted because the next line dereferences the exit code. The checks after it are
        // EXPECTs, so one run reports on as many cases as it can.
        ASSERT_TRUE(p.outcome.exitCode) << c.args[0];
        EXPECT_NE(*p.outcome.exitCode, 0) << c.args[0];
        EXPECT_NE(p.err.find(c.mentions), std::string::npos) << c.args[0] << ": " << p.err;
        // Refused arguments have one exit code, 2, whichever option was at fault.
        EXPECT_EQ(*p.outcome.exitCode, 2) << c.args[0];
        EXPECT_LT(p.err.size(), 200u) << "a message a person can read: " << p.err;
        // Run for every case, but it bites on the addresses that carry the word in a query, a
        // fragment or a password: none of these may be echoed.
        EXPECT_EQ(p.err.find("SECRET"), std::string::npos) << p.err;
    }
}

// The router's address must land in its own field and leave server unset, so the two ways to
// connect stay distinct.
TEST(ClientOptions, RouterIsAnAddressOfItsOwn) {
    Parsed p = Parse({"--router", "10.0.0.5:1000"});
    ASSERT_FALSE(p.outcome.exitCode) << p.err;
    ASSERT_TRUE(p.options.router);
    EXPECT_EQ(p.options.router->host, "10.0.0.5");
    EXPECT_EQ(p.options.router->port, 1000);
    EXPECT_FALSE(p.options.server);
}

// Giving an option twice is no error: 20 then 7 seconds gives 7, and a:1 then b:2 gives host b. A
// wrapper script can so set values that its caller overrides.
TEST(ClientOptions, ALaterValueWins) {
    Parsed p = Parse({"--seconds", "20", "--seconds", "7", "--server", "a:1", "--server", "b:2"});
    ASSERT_FALSE(p.outcome.exitCode) << p.err;
    EXPECT_DOUBLE_EQ(*p.options.seconds, 7);
    EXPECT_EQ(p.options.server->host, "b");
}

// A port in the URL is kept, as with 8080; without one, wss gives 443 and ws gives 80. The host
// loses the brackets of an IPv6 address, while webSocketUrl keeps the text as typed, with its path
// and query.
TEST(ClientOptions, WebSocketAddressesKeepTheirUrlAndDefaultPort) {
    struct Case {
        std::string text;
        std::string host;
        int port;
    };
    for (const Case& c : std::vector<Case>{{"ws://127.0.0.1:8080/game", "127.0.0.1", 8080},
                                           {"wss://play.example.test/ws?room=1", "play.example.test", 443},
                                           {"ws://[::1]/", "::1", 80}}) {
        // Made anew for each case, so that no field can pass on a value left by the case before.
        ServerAddress a;
        std::string error;
        ASSERT_TRUE(ParseServerAddress(c.text, a, error)) << c.text << ": " << error;
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.webSocketUrl, c.text);
    }
    // A plain HOST:PORT leaves webSocketUrl empty, which is how the two kinds of address can be
    // told apart.
    ServerAddress tcp;
    std::string error;
    ASSERT_TRUE(ParseServerAddress("h:1", tcp, error));
    EXPECT_TRUE(tcp.webSocketUrl.empty());
}

// The brackets separate the address's own colons from the one before the port: "[::1]:9000" splits
// into "::1" and 9000.
TEST(ClientOptions, ServerAddressAcceptsBracketedIpv6) {
    ServerAddress a;
    std::string error;
    ASSERT_TRUE(ParseServerAddress("[::1]:9000", a, error)) << error;
    EXPECT_EQ(a.host, "::1");
    EXPECT_EQ(a.port, 9000);
}

}  // namespace
}  // namespace apptest
