#pragma once

// File names of a series of screenshots: the pattern's "{}" becomes the
// shot's number, four digits or more ("shot-{}.png" gives shot-0000.png,
// shot-0001.png...). Plain substitution, so nothing else in the pattern
// means anything.

#include <string>

namespace frontend {

inline constexpr const char* kShotNumberToken = "{}";

// False when the pattern has no "{}".
bool IsShotPattern(const std::string& pattern);
// Replaces the first "{}"; a pattern without one gets the number before
// its extension.
std::string ShotPath(const std::string& pattern, int number);

}  // namespace frontend
