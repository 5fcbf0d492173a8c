#pragma once

// Captions of our own screens, in the player's language:
//
//   label->SetText(framework::Caption(VkGame::KEY_RESULT_TITLE));
//   label->SetText(framework::Caption(VkGame::KEY_RELIVE_COUNTDOWN, seconds));
//
// A caption takes its text from the device language's table, else from
// the English one, else shows the key's name, so a screen never goes
// blank. Values go where the text has "{}" (fmt's syntax); a translation
// whose braces do not fit its values is logged and shown as it stands.
//
// To add a caption: a key in enLanguage (proto/vkgame.proto) and its text in
// tables/English.txt and the other tables there.
//
// The tables are loaded at start-up; a caption asked for before that (a
// test building one screen) loads them itself. Main thread only.

#include <fmt/format.h>

#include <string>

#include "vkgame.pb.h"

namespace framework {

std::string Caption(VkGame::enLanguage key);

namespace detail {
void ReportCaptionFormatError(VkGame::enLanguage key, const std::string& text, const char* what);
}

template <typename... Args>
std::string Caption(VkGame::enLanguage key, const Args&... args) {
    const std::string text = Caption(key);
    try {
        return fmt::format(fmt::runtime(text), args...);
    } catch (const fmt::format_error& e) {
        detail::ReportCaptionFormatError(key, text, e.what());
        return text;
    }
}

}  // namespace framework
