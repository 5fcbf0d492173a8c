// The page's entry: its address is its command line (app/page_address.h).
// A start that fails says why on the page.

#include <emscripten.h>

#include <cstdlib>
#include <sstream>

#include "app/client_options.h"
#include "app/client_run.h"
#include "app/page_address.h"

namespace {

// `part` indexes the array: 0 search, 1 protocol, 2 hostname, 3 origin. The string is allocated on
// the program's heap with room for its NUL, and the caller must free it.
EM_JS(char*, tb_page_location, (int part), {
    const l = window.location;
    const text = [l.search, l.protocol, l.hostname, l.origin][part] || "";
    const size = lengthBytesUTF8(text) + 1;
    const p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});

// The console gets the line in any case; the page shows it only if it has set the tbShowError
// hook.
EM_JS(void, tb_page_fail, (const char* text), {
    const line = UTF8ToString(text);
    console.error(line);
    const show = Module["tbShowError"];
    if (show) show(line);
});

// Copies the text before freeing it, so callers have nothing to release.
std::string Location(int part) {
    char* text = tb_page_location(part);
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

}  // namespace

int main() {
    std::string error;
    const app::PageLocation page{.protocol = Location(1), .hostname = Location(2), .origin = Location(3)};
    const std::optional<std::vector<std::string>> args = app::PageArguments(Location(0), page, error);
    if (!args) {
        tb_page_fail(error.c_str());
        return 2;
    }
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must stay unchanged while the options
    // are parsed.
    for (const std::string& a : *args) argv.push_back(const_cast<char*>(a.c_str()));
    app::ClientOptions options;
    std::ostringstream out, err;
    const app::ParseOutcome parsed =
        app::ParseClientOptions(static_cast<int>(argv.size()), argv.data(), options, out, err);
    // Shows the parser's error text, or its ordinary output when there is none.
    if (parsed.exitCode) {
        std::string text = err.str().empty() ? out.str() : err.str();
        while (!text.empty() && text.back() == '\n') text.pop_back();
        tb_page_fail(text.c_str());
        return *parsed.exitCode;
    }
    return app::RunClient(options);
}
