#pragma once

// The device queries the game makes: language and network reachability.
// Each comes from the system, read afresh on every call, unless the app has
// set an override (its --language and --reachability options, or a test).

#include "engine/platform/device_language.h"
#include "engine/platform/network_reachability.h"

#include <optional>

namespace engine {

class Device {
public:
    static DeviceLanguage Language();
    static NetworkReachability Reachability();

    // nullopt goes back to the system's answer.
    static void SetLanguageOverride(std::optional<DeviceLanguage> language);
    static void SetReachabilityOverride(std::optional<NetworkReachability> reachability);

    // No overrides. For tests.
    static void Reset();
};

}  // namespace engine
