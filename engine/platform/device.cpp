/*
 * Answers queries about language, network and touch screen from one shared state behind a mutex.
 * An override wins; without one the answer comes from an installed reader, where there is one, or
 * from the system. Only reachability is cached between calls.
 */
#include "engine/platform/device.h"

#include <chrono>
#include <mutex>

namespace engine {

namespace {

struct DeviceState {
    std::mutex mutex;
    std::optional<DeviceLanguage> language;
    std::optional<NetworkReachability> reachability;
    std::optional<bool> touchScreen;
    Device::ReachabilityReader reader;
    Device::LanguagesReader languagesReader;
    Device::LanguageFilter languageFilter;
    NetworkReachability lastRead = NetworkReachability::NotReachable;
    std::optional<std::chrono::steady_clock::time_point> readAt;
};

DeviceState& S() {
    static DeviceState state;
    return state;
}

}  // namespace

// The reader and filter are copied under the lock and called after it is released, so they may
// call Device themselves without a deadlock.
DeviceLanguage Device::Language() {
    LanguagesReader reader;
    LanguageFilter filter;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        if (s.language) return *s.language;
        reader = s.languagesReader;
        filter = s.languageFilter;
    }
    const std::vector<DeviceLanguage> languages = reader ? reader() : SystemDeviceLanguages();
    if (languages.empty()) return DeviceLanguage::Unknown;
    if (filter) {
        for (const DeviceLanguage language : languages) {
            if (filter(language)) return language;
        }
    }
    // Reached without a filter or when it accepts none; the list is known not to be empty here.
    return languages.front();
}

NetworkReachability Device::Reachability() {
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        if (s.reachability) return *s.reachability;
    }
    // Asking the system lists its interfaces; a caller may ask every frame.
    auto& s = S();
    // The lock is held through the read, so callers arriving together share one result. A reader
    // must not call Device, as the mutex is not recursive.
    std::lock_guard lock(s.mutex);
    const auto now = std::chrono::steady_clock::now();
    // An empty readAt forces a read. After one at 10.0 s, a call at 10.9 s gets lastRead and one
    // at 11.0 s reads again.
    if (!s.readAt || now - *s.readAt >= kReachabilityReadInterval) {
        s.lastRead = s.reader ? s.reader() : SystemNetworkReachability();
        s.readAt = now;
    }
    return s.lastRead;
}

bool Device::HasTouchScreen() {
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        if (s.touchScreen) return *s.touchScreen;
    }
    return SystemHasTouchScreen();
}

void Device::SetTouchScreenOverride(std::optional<bool> touch) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.touchScreen = touch;
}

void Device::SetReachabilityReader(ReachabilityReader reader) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.reader = std::move(reader);
    // Drops the cached answer's time, so the next call asks the new reader at once.
    s.readAt.reset();
}

void Device::SetLanguagesReader(LanguagesReader reader) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.languagesReader = std::move(reader);
}

void Device::SetLanguageFilter(LanguageFilter filter) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.languageFilter = std::move(filter);
}

void Device::SetLanguageOverride(std::optional<DeviceLanguage> language) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.language = language;
}

void Device::SetReachabilityOverride(std::optional<NetworkReachability> reachability) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.reachability = reachability;
}

void Device::Reset() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.language.reset();
    s.reachability.reset();
    s.reader = nullptr;
    s.languagesReader = nullptr;
    s.languageFilter = nullptr;
    s.touchScreen.reset();
    s.readAt.reset();
}

}  // namespace engine
