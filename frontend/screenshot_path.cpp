/*
 * Puts a shot's number into a file name, zero-padded to four digits.
 */
#include "frontend/screenshot_path.h"

#include <fmt/format.h>

namespace frontend {

bool IsShotPattern(const std::string& pattern) { return pattern.find(kShotNumberToken) != std::string::npos; }

std::string ShotPath(const std::string& pattern, int number) {
    const std::string digits = fmt::format("{:04d}", number);
    std::string out = pattern;
    if (const size_t at = out.find(kShotNumberToken); at != std::string::npos) {
        out.replace(at, 2, digits);
        return out;
    }
    const size_t slash = out.find_last_of('/');
    const size_t dot = out.find_last_of('.');
    // After a slash, the dot must lie beyond the name's first character: out.d/pic with 7 gives
    // out.d/pic-0007, out/pic.png gives out/pic-0007.png.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) {
        return out.substr(0, dot) + "-" + digits + out.substr(dot);
    }
    return out + "-" + digits;
}

}  // namespace frontend
