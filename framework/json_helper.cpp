/*
 * Turns JSON text into a value tree and back, with size and nesting checked before the parser
 * runs. JsonParse reports a refused or malformed text as one warning and an empty optional, so
 * callers need no try block for these cases.
 */
#include "framework/json_helper.h"

#include "engine/core/log.h"

namespace framework {

std::string JsonDump(const Json& j, bool prettyPrint) {
    // An indent of -1 is nlohmann's compact form; 0 would still break lines.
    return j.dump(prettyPrint ? 4 : -1, ' ', false, Json::error_handler_t::replace);
}

std::string JsonLimitError(std::string_view text, std::size_t maxBytes) {
    if (text.size() > maxBytes) return fmt::format("{} bytes, over {}", text.size(), maxBytes);
    // Counts open brackets in one pass without recursion, skipping those inside strings: ["[["]
    // reaches depth 1. Kinds are not matched, since malformed text is left for the parser to
    // reject.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;  // the escaped character cannot end the string
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Counted before comparing, so 64 open levels pass and the 65th is refused.
            if (++depth > kMaxJsonDepth) return fmt::format("nested deeper than {} levels", kMaxJsonDepth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return {};
}

std::optional<Json> JsonParse(std::string_view text, std::string_view tag, std::string_view what) {
    if (const std::string refused = JsonLimitError(text); !refused.empty()) {
        engine::Log::Warning(tag, "Invalid Json|{}: {}", what, refused);
        return std::nullopt;
    }
    // parse_error and out_of_range derive from nlohmann's exception, so their handlers must stay
    // ahead of the general one. Each handler falls through to the empty return.
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        // The exception's own message quotes the text it read: keep to the position.
        engine::Log::Warning(tag, "Invalid Json|{} at byte {}", what, e.byte);
    } catch (const nlohmann::json::out_of_range&) {
        // A number too large for a double ("1e999"); the message quotes it.
        engine::Log::Warning(tag, "Invalid Json|{}: number out of range", what);
    } catch (const nlohmann::json::exception& e) {
        engine::Log::Warning(tag, "Invalid Json|{} error {}", what, e.id);
    }
    return std::nullopt;
}

void JsonLogReadFailure(std::string_view tag, std::string_view what, std::string_view reason) {
    engine::Log::Warning(tag, "Json Read Fail|{}: {}", what, reason);
}

}  // namespace framework
