/*
 * Picks the start-up host by precedence: the configured game server when enabled, otherwise the
 * router that the index names.
 */
#include "login/server_choice.h"

#include "login/build_system_config.h"

namespace login {

ServerChoice ChooseServer(const ServerChoiceInput& in) {
    ServerChoice c;
    if (in.enableServerConfig) {
        // The port stays at the default 443 here; routerPort applies to the router branches only.
        c.host = in.gameServerHost;
    } else if (in.urlIndex == 1) {
        c.host = in.publicRouterServer;
        c.port = in.routerPort;
    } else if (in.urlIndex == 0) {
        c.host = in.intranetRouterServer;
        c.port = in.routerPort;
    }
    // With index 2 and the server config off, host stays empty.
    return c;
}

ServerChoice ChooseBuildServer(int urlIndex) {
    return ChooseServer({
        .enableServerConfig = BuildSystemConfig::ENABLE_SERVER_CONFIG,
        .urlIndex = urlIndex,
        .gameServerHost = std::string(BuildSystemConfig::GAME_SERVER_HOST),
        .publicRouterServer = std::string(BuildSystemConfig::PUBLIC_ROUTER_SERVER),
        .intranetRouterServer = std::string(BuildSystemConfig::INTRANET_ROUTER_SERVER),
        .routerPort = BuildSystemConfig::ROUTER_PORT,
    });
}

}  // namespace login
