#include "engine/platform/device.h"

#include <mutex>

namespace engine {

namespace {

struct DeviceState {
    std::mutex mutex;
    std::optional<DeviceLanguage> language;
    std::optional<NetworkReachability> reachability;
};

DeviceState& State() {
    static DeviceState state;
    return state;
}

}  // namespace

DeviceLanguage Device::Language() {
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        if (s.language) return *s.language;
    }
    return SystemDeviceLanguage();
}

NetworkReachability Device::Reachability() {
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        if (s.reachability) return *s.reachability;
    }
    return SystemNetworkReachability();
}

void Device::SetLanguageOverride(std::optional<DeviceLanguage> language) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.language = language;
}

void Device::SetReachabilityOverride(std::optional<NetworkReachability> reachability) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.reachability = reachability;
}

void Device::Reset() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.language.reset();
    s.reachability.reset();
}

}  // namespace engine
