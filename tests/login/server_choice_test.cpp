/*
 * Checks how the build's settings and a server index turn into the host and port to connect to,
 * first with settings given by hand, then with the build's own defaults.
 */
#include "login/server_choice.h"

#include <gtest/gtest.h>

#include "login/build_system_config.h"

namespace logintest {

using namespace login;

namespace {

TEST(ServerChoice, ByConfigAndIndex) {
    struct Case {
        bool enableServerConfig;
        int urlIndex;
        std::string host;
        int port;
    };
    // With the flag off, 0 picks the intranet router and 1 the public one; 2 and -1 yield an empty
    // host, still with port 443. With it on, both indexes tried give the game server.
    const Case cases[] = {
        {false, 0, "10.0.0.1", 1000},  {false, 1, "public.host", 1000}, {false, 2, "", 443},
        {false, -1, "", 443},          {true, 0, "game.host", 443},     {true, 1, "game.host", 443},
    };
    for (const Case& c : cases) {
        const ServerChoice got = ChooseServer({.enableServerConfig = c.enableServerConfig,
                                               .urlIndex = c.urlIndex,
                                               .gameServerHost = "game.host",
                                               .publicRouterServer = "public.host",
                                               .intranetRouterServer = "10.0.0.1"});
        // The flag and index name the failing row, since the loop runs on after a mismatch.
        EXPECT_EQ(got.host, c.host) << c.enableServerConfig << " " << c.urlIndex;
        EXPECT_EQ(got.port, c.port) << c.enableServerConfig << " " << c.urlIndex;
    }
}

TEST(ServerChoice, BuildDefaults) {
    EXPECT_EQ(BuildSystemConfig::BUILD_VERSION, "0.1.1");
    EXPECT_FALSE(BuildSystemConfig::ENABLE_SERVER_CONFIG);
    EXPECT_EQ(BuildSystemConfig::INTRANET_ROUTER_SERVER, "127.0.0.1");
    // No address unless the build is given one: nothing leaves the machine unasked.
    EXPECT_EQ(BuildSystemConfig::FEEDBACK_POST_URL, "");
    // Index 0 with the flag off means the intranet router, hence the address checked above.
    EXPECT_EQ(ChooseBuildServer(0).host, "127.0.0.1");
}

}  // namespace
}  // namespace logintest
