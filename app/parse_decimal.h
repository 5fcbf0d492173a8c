#pragma once

// A decimal number from a command line or a script, written as from_chars
// reads one ("2", "0.5", "1e3"; no sign '+', no hex, no blanks): the whole
// text must be the number. The page's standard library has no
// floating-point from_chars, so both builds read numbers here.

#include <string_view>

namespace app {

bool ParseDecimal(std::string_view text, double& out);

}  // namespace app
