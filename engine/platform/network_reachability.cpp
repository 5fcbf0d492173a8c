/*
 * Converts reachability values to and from text and works out the current one from the system's
 * interface list. The three functions share no state and need no order of calls. Each name the
 * first one returns is also accepted by the parser, so a value survives the round trip through
 * text.
 */
#include "engine/platform/network_reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cctype>
#include <string>

namespace engine {

std::string_view NetworkReachabilityName(NetworkReachability reachability) {
    switch (reachability) {
        case NetworkReachability::NotReachable: return "NotReachable";
        case NetworkReachability::ReachableViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
        case NetworkReachability::ReachableViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "NotReachable";
}

std::optional<NetworkReachability> ParseNetworkReachability(std::string_view text) {
    std::string lower(text);
    // tolower is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative, hence the cast.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "notreachable" || lower == "none") return NetworkReachability::NotReachable;
    if (lower == "reachableviacarrierdatanetwork" || lower == "carrier" || lower == "mobile") {
        return NetworkReachability::ReachableViaCarrierDataNetwork;
    }
    if (lower == "reachablevialocalareanetwork" || lower == "lan" || lower == "wifi") {
        return NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    return std::nullopt;
}

NetworkReachability SystemNetworkReachability() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool up = false;
    for (const ifaddrs* it = list; it && !up; it = it->ifa_next) {
        // An interface may be listed without an address, so this test must come before the family
        // is read.
        if (!it->ifa_addr) continue;
        const int family = it->ifa_addr->sa_family;
        const unsigned flags = it->ifa_flags;
        up = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
             !(flags & IFF_LOOPBACK);
    }
    ::freeifaddrs(list);
    return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

}  // namespace engine
