#pragma once
// The text of session.json: one JSON object, read and written without
// building a tree, so that no content's depth reaches the call stack.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace norvik {

// Members by key in ascending byte order; each value is its JSON text as the
// file holds it, white space outside strings removed.
using SessionMap = std::map<std::string, std::string, std::less<>>;

// The members of exactly one JSON object with optional white space around it
// (the last of duplicate keys wins); absent for any other text, a byte-order
// mark, invalid UTF-8 or a number out of range included.
std::optional<SessionMap> parse_session_text(std::string_view text);

// Compact JSON text of the members, in key order.
std::string session_text(const SessionMap& map);

// The JSON string text of a value.
std::string session_string_value(std::string_view value);
// The text a member holds when its value is a JSON string; absent otherwise.
[[nodiscard]] std::optional<std::string> session_string_of(std::string_view value_text);

}  // namespace norvik
