#pragma once
// The program's one JSON text writer: compact answers and JSON strings.

#include "common/command_result.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace norvik {

// A JSON string literal of `text`. Bytes that are not valid UTF-8 are written
// as U+FFFD, one for each ill-formed sequence; never fails.
std::string json_string_text(std::string_view text);

// No white space, keys in the value's order. A floating-point number is the
// shortest text that reads back as the same double, in plain notation from
// 1e-6 up to 1e21 (exponent form outside), with ".0" on whole values (16.7,
// 60.0, 100000.0); a number that is not finite is null. Strings as
// json_string_text writes them. Works at any nesting depth and never fails.
std::string compact_json_text(const Json& value);
std::string compact_json_text(const nlohmann::json& value);

}  // namespace norvik
