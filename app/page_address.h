#pragma once

// The page takes the client's options from its own address, as the desktop
// takes them from its command line: "?server=ws://host:7778/game&language=French"
// is "--server ws://host:7778/game --language French", a name alone is a
// flag ("?mute"). A few differ, because the page has no files and because
// anyone can make a link:
//
// - server: a ws:// or wss:// address; without one the page plays on its own
//   host, on the development server's WebSocket port (wss:// when the page
//   came over https). A TCP address, and router, are refused: a browser
//   opens WebSockets only. A server named in the address gets a settings
//   store of its own, so the user id one server gave is never shown to
//   another that a link names.
// - script: the name of a script shipped with the page ("join" or
//   "join.txt"); trace: "console" only (the browser's console).
// - settings: a store name of letters, digits, '.', '-' and '_'.
// - feedback-url: only an address on the page's own server (where a
//   player's feedback goes is the build's choice or the page's, never a
//   link's).
// - Options that name files (log-file, ca-file, the screenshots) and
//   headless are refused.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The development server's WebSocket port that `./tankbattle web` serves.
inline constexpr int kPageWebSocketPort = 7778;
// Where the page's packaged scripts are.
inline constexpr std::string_view kPageScriptDir = "/assets/scripts/";

struct PageLocation {
    std::string protocol;  // "http:" or "https:", as the browser writes it
    std::string hostname;  // as the browser writes it: "example.org", "[::1]"
    std::string origin;    // "http://example.org:8000"
};

// The command line (program name first) for the query part of the page's
// address, with or without its '?'; nothing, with `error` set, when the
// address asks for what the page cannot do.
std::optional<std::vector<std::string>> PageArguments(std::string_view query, const PageLocation& page,
                                                      std::string& error);

}  // namespace app
