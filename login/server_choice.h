#pragma once

// The start-up choice of the game server from the build's constants and
// the scene's server setting, kept apart from LoginManager so every branch
// can be checked with any constants.

#include <string>

namespace login {

struct ServerChoiceInput {
    bool enableServerConfig = false;
    int urlIndex = 0;
    std::string gameServerHost;
    std::string publicRouterServer;
    std::string intranetRouterServer;
    // The port of both router servers.
    int routerPort = 1000;
};

struct ServerChoice {
    std::string host;  // empty: no address chosen
    int port = 443;
    // The host is a router: it is asked for the list of game servers, and
    // the player joins the one of them that answers first, on this port.
    bool viaRouter = false;
};

ServerChoice ChooseServer(const ServerChoiceInput& in);

// The same choice with this build's constants.
ServerChoice ChooseBuildServer(int urlIndex);

}  // namespace login
