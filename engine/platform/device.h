#pragma once

// The device queries the game makes: language and network reachability.
// Each comes from the system unless the app has set an override (its
// --language and --reachability options, or a test): the language afresh on
// every call, the reachability at most once a second.
//
// A system may name several languages, the most preferred first (a
// browser's language list): the device language is then the first of them
// that the language filter accepts (the languages the game has texts for),
// or the first of them when it accepts none.

#include "engine/platform/device_language.h"
#include "engine/platform/network_reachability.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace engine {

// What the system says of its screen (system_device.cpp and its twin).
bool SystemHasTouchScreen();

class Device {
public:
    static DeviceLanguage Language();
    static NetworkReachability Reachability();
    // Whether the player plays with fingers rather than keys and a mouse
    // (a phone or tablet's browser). A desktop says no.
    static bool HasTouchScreen();

    static constexpr std::chrono::seconds kReachabilityReadInterval{1};
    // What reads the system's reachability; empty for the system itself.
    // For tests.
    using ReachabilityReader = std::function<NetworkReachability()>;
    static void SetReachabilityReader(ReachabilityReader reader);

    // What reads the system's languages; empty for the system itself. For tests.
    using LanguagesReader = std::function<std::vector<DeviceLanguage>()>;
    static void SetLanguagesReader(LanguagesReader reader);
    // Whether the game has texts for a language; empty accepts every one.
    using LanguageFilter = std::function<bool(DeviceLanguage)>;
    static void SetLanguageFilter(LanguageFilter filter);

    // nullopt goes back to the system's answer.
    static void SetTouchScreenOverride(std::optional<bool> touch);
    static void SetLanguageOverride(std::optional<DeviceLanguage> language);
    static void SetReachabilityOverride(std::optional<NetworkReachability> reachability);

    // No overrides, readers or filter, nothing read yet. For tests.
    static void Reset();
};

}  // namespace engine
