#pragma once

// Whether the network can be reached, and over what.

#include <optional>
#include <string_view>

namespace engine {

enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork,
};

std::string_view NetworkReachabilityName(NetworkReachability reachability);

// The enumerator names, or the short forms "none", "carrier" (also
// "mobile"), "lan" (also "wifi"); any letter case.
std::optional<NetworkReachability> ParseNetworkReachability(std::string_view text);

// From the system: a local area network when some interface other than
// loopback is up and running with an address; otherwise not reachable.
// A desktop cannot tell a carrier's network apart, so it never reports one.
NetworkReachability SystemNetworkReachability();

}  // namespace engine
