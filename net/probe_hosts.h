#pragma once

// Names the fastest-address probe finds in a table of its own before it asks
// the resolver. For tests, which need a name with several addresses and no
// name server to give it; empty in a run of the game.

#include <map>
#include <string>
#include <vector>

#include "net/network_manager.h"

namespace net {

void SetProbeHosts(std::map<std::string, std::vector<IPAddress>> hosts);

}  // namespace net
