#pragma once
// Compact JSON text of a command answer.

#include "main/command_result.hpp"

#include <string>

namespace norvik {

// Like Json::dump() (no white space, keys in the value's order), except that
// a floating-point number is written as the shortest text that reads back as
// the same double, with ".0" on whole values (16.7, 60.0). Throws what
// Json::dump() throws for a string that is not valid UTF-8.
std::string compact_json_text(const Json& value);

}  // namespace norvik
