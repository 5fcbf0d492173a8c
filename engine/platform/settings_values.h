#pragma once

// What a stored settings value must be to count as each type: one rule for
// the file on the desktop and the page's storage, so a value one accepts the
// other does too.

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

namespace engine::settings_values {

inline std::optional<std::string> AsString(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    return std::nullopt;
}

inline std::optional<int> AsInt(const nlohmann::json& v) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT_MAX)) return static_cast<int>(u);
    } else if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i >= INT_MIN && i <= INT_MAX) return static_cast<int>(i);
    }
    return std::nullopt;
}

inline std::optional<float> AsFloat(const nlohmann::json& v) {
    if (v.is_number()) return static_cast<float>(v.get<double>());
    return std::nullopt;
}

}  // namespace engine::settings_values
