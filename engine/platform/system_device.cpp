#include "engine/platform/device.h"
#include "engine/platform/device_language.h"
#include "engine/platform/network_reachability.h"

// What a desktop system says of its languages (the locale), its network
// (an interface up beside loopback) and its screen (played with keys and
// a mouse).

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdlib>

namespace engine {

std::vector<DeviceLanguage> SystemDeviceLanguages() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && value[0] != '\0') return {LanguageFromLocale(value)};
    }
    return {};
}

bool SystemHasTouchScreen() { return false; }

NetworkReachability SystemNetworkReachability() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool up = false;
    for (const ifaddrs* it = list; it && !up; it = it->ifa_next) {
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
