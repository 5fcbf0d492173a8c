// Arbitrary text as an input script: parsed, and when it parses, played
// through to the end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    app::InputScript script;
    std::string error;
    if (!app::ParseInputScript(text, "fuzz.txt", script, error)) return 0;
    app::ScriptPlayer player(std::move(script));
    for (double t = 0; t < 1e12 && !player.Finished(); t = t * 2 + 1) (void)player.TakeDue(t);
    return 0;
}
