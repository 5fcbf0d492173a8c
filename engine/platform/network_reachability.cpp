/*
 * Converts NetworkReachability values to their names and parses names or short forms back,
 * ignoring letter case; both are plain lookups without state.
 */
#include "engine/platform/network_reachability.h"

#include <cctype>
#include <string>

namespace engine {

std::string_view NetworkReachabilityName(NetworkReachability reachability) {
    switch (reachability) {
        case NetworkReachability::NotReachable: return "NotReachable";
        case NetworkReachability::ReachableViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
        case NetworkReachability::ReachableViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "NotReachable";
}

std::optional<NetworkReachability> ParseNetworkReachability(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The whole text must match: "wifi " with a trailing space, or empty text, falls through to
    // nullopt, which keeps bad input distinct from NotReachable.
    if (lower == "notreachable" || lower == "none") return NetworkReachability::NotReachable;
    if (lower == "reachableviacarrierdatanetwork" || lower == "carrier" || lower == "mobile") {
        return NetworkReachability::ReachableViaCarrierDataNetwork;
    }
    if (lower == "reachablevialocalareanetwork" || lower == "lan" || lower == "wifi") {
        return NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    return std::nullopt;
}

}  // namespace engine
