/*
 * Turns the query of the page's address into the argument list that the client's option parser
 * reads. PageArguments walks the parts between '&' signs, decodes each name and value, and refuses
 * the whole address at the first part it does not accept. Some options are checked or rewritten on
 * the way; the rest pass through as "--name" and, if given, a value. The server is held back until
 * the end, because the default settings store depends on both the server and whether a store was
 * named.
 */
#include "app/page_address.h"

#include <algorithm>
#include <cctype>

namespace app {

namespace {

// Returns -1 for anything but a hex digit, which Decode tests for before it combines two digits.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding, as browsers write queries: '+' is a space, %XX a byte.
// A '%' not followed by two hex digits stays as it is.
std::string Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, which is '/'. The result is not decoded again, so
            // "%2541" becomes "%41".
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// With no '/' and no leading '.', a name joined to kPageScriptDir stays directly in that folder.
// The cast is needed because isalnum is undefined for negative char values.
bool IsPlainName(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.size() > 100) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    });
}

// Runs on the decoded name, so "log-file%3Dx" fails for its '=' and cannot slip past the
// comparisons by name in PageArguments.
bool IsOptionName(std::string_view name) {
    return !name.empty() && name.front() >= 'a' && name.front() <= 'z' && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<std::vector<std::string>> PageArguments(std::string_view query, const PageLocation& page,
                                                      std::string& error) {
    if (StartsWith(query, "?")) query.remove_prefix(1);
    std::vector<std::string> args{"tankbattle"};
    std::optional<std::string> server;
    bool settings = false;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (part.empty()) continue;
        const size_t eq = part.find('=');
        // The part is split before it is decoded, so an encoded '&' or '=' inside a value stays
        // part of that value.
        const std::string name = Decode(part.substr(0, eq));
        // "mute" has no value and becomes a bare flag; "mute=" has an empty one, which is passed
        // on as an empty argument.
        const std::optional<std::string> value =
            eq == std::string_view::npos ? std::nullopt : std::optional<std::string>(Decode(part.substr(eq + 1)));
        if (!IsOptionName(name)) {
            error = "'" + name + "' in the page's address is not an option name";
            return std::nullopt;
        }
        if (name == "headless" || name == "log-file" || name == "ca-file" || StartsWith(name, "screenshot")) {
            error = name + ": not available in the page";
            return std::nullopt;
        }
        if (name == "router") {
            error = "router: the page speaks WebSocket only, and a router answers over TCP";
            return std::nullopt;
        }
        if (name == "server") {
            if (!value || !(StartsWith(*value, "ws://") || StartsWith(*value, "wss://"))) {
                error = "server=" + value.value_or("") +
                        ": the page speaks WebSocket only; give a ws://HOST:PORT/PATH or wss://HOST:PORT/PATH address";
                return std::nullopt;
            }
            // If the address names several servers, the last one counts.
            server = *value;
            continue;
        }
        if (name == "feedback-url" && (!value || page.origin.empty() || !StartsWith(*value, page.origin + "/"))) {
            error = "feedback-url=" + value.value_or("") + ": only an address on the page's own server (" +
                    page.origin + "/...)";
            return std::nullopt;
        }
        if (name == "script") {
            if (!value || !IsPlainName(*value)) {
                error = "script=" + value.value_or("") + ": the name of a script shipped with the page, e.g. join";
                return std::nullopt;
            }
            const bool hasExtension = value->find('.') != std::string::npos;
            args.insert(args.end(), {"--script", std::string(kPageScriptDir) + *value + (hasExtension ? "" : ".txt")});
            continue;
        }
        if (name == "trace") {
            // A bare "trace" is refused here too, since an empty optional never equals "console".
            if (value != "console") {
                error = "trace=" + value.value_or("") + ": the page traces to the browser's console only (trace=console)";
                return std::nullopt;
            }
            args.insert(args.end(), {"--trace", "/dev/stdout"});
            continue;
        }
        // An accepted store name is not finished here: it goes on to the general case below, which
        // adds "--settings" and the name.
        if (name == "settings") {
            if (!value || !IsPlainName(*value)) {
                error = "settings=" + value.value_or("") + ": a store name of letters, digits, '.', '-' and '_'";
                return std::nullopt;
            }
            settings = true;
        }
        args.push_back("--" + name);
        if (value) args.push_back(*value);
    }
    if (server) {
        args.insert(args.end(), {"--server", *server});
        if (!settings) args.insert(args.end(), {"--settings", "settings.json@" + *server});
    } else {
        const std::string scheme = page.protocol == "https:" ? "wss://" : "ws://";
        args.insert(args.end(), {"--server", scheme + page.hostname + ":" + std::to_string(kPageWebSocketPort) + "/game"});
    }
    return args;
}

}  // namespace app
