/*
 * Guards the JSON parser against deep nesting. jsonDepth scans the text once, without recursion,
 * and counts brackets only outside string literals. parseJsonText refuses text nested past
 * kMaxJsonDepth before nlohmann's parser ever sees it, and turns the parser's exceptions into
 * Error messages that name the source.
 */
#include "host/core/json_text.h"

#include "host/core/error.h"

namespace zolhost {

int jsonDepth(const std::string& text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the character after a backslash, so an escaped quote such as \" does not end
            // the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            // Stops at the first level past the limit, since callers only compare the result with
            // the limit and need not scan the rest.
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            if (depth > 0) --depth;
        }
    }
    return deepest;
}

nlohmann::json parseJsonText(const std::string& text, const std::string& what) {
    if (jsonDepth(text) > kMaxJsonDepth)
        throw Error(what + " nests deeper than " + std::to_string(kMaxJsonDepth) + " levels of arrays and objects");
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        std::string why = e.what();
        // nlohmann's text starts with its own tag; the position is what helps.
        if (auto colon = why.find(": "); colon != std::string::npos) why = why.substr(colon + 2);
        throw Error(what + " is not valid JSON: " + why);
    }
}

}  // namespace zolhost
