// JSON read from files users hand us (projects, edit scripts). The parser
// descends one level of the machine's stack per level of nesting, so a
// file nested a hundred thousand levels deep would overflow it: nesting is
// counted first, without recursion, and refused past kMaxJsonDepth.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace zolhost {

inline constexpr int kMaxJsonDepth = 256;

// The deepest nesting of arrays and objects in `text` (strings skipped,
// escapes honoured); stops counting once past `limit`.
int jsonDepth(const std::string& text, int limit = kMaxJsonDepth);

// Parses `text`; throws Error "WHAT is not valid JSON: ..." or "WHAT nests
// deeper than 256 levels". `what` names the file for the user.
nlohmann::json parseJsonText(const std::string& text, const std::string& what);

}  // namespace zolhost
