#pragma once

// The device queries the game makes: language and network reachability.
// Each comes from the system unless the app has set an override (its
// --language and --reachability options, or a test): the language afresh on
// every call, the reachability at most once a second.

#include "engine/platform/device_language.h"
#include "engine/platform/network_reachability.h"

#include <chrono>
#include <functional>
#include <optional>

namespace engine {

class Device {
public:
    static DeviceLanguage Language();
    static NetworkReachability Reachability();

    static constexpr std::chrono::seconds kReachabilityReadInterval{1};
    // What reads the system's reachability; empty for the system itself.
    // For tests.
    using ReachabilityReader = std::function<NetworkReachability()>;
    static void SetReachabilityReader(ReachabilityReader reader);

    // nullopt goes back to the system's answer.
    static void SetLanguageOverride(std::optional<DeviceLanguage> language);
    static void SetReachabilityOverride(std::optional<NetworkReachability> reachability);

    // No overrides, no reader, nothing read yet. For tests.
    static void Reset();
};

}  // namespace engine
