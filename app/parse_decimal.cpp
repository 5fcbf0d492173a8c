#include "app/parse_decimal.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace app {

bool ParseDecimal(std::string_view text, double& out) {
    if (text.empty()) return false;
    const unsigned char first = static_cast<unsigned char>(text.front());
    if (first == '+' || std::isspace(first)) return false;
    // strtod reads hexadecimal too; a decimal reader does not.
    for (const char c : text) {
        if (c == 'x' || c == 'X' || c == 'p' || c == 'P') return false;
    }
    // The C locale is the program's (nothing calls setlocale), so the point
    // is '.'.
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return false;
    // Out of range: from_chars reports an error, strtod a huge or tiny value.
    if (errno == ERANGE) return false;
    out = value;
    return true;
}

}  // namespace app
