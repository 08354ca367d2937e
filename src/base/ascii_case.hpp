#pragma once
// Case folding of ASCII letters only, as Windows compares registry and
// program names; other bytes compare as they are.

#include <string_view>

namespace norvik {

char ascii_upper(char c);
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
// Orders by the upper-case form, as Windows enumerates registry keys.
bool less_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace norvik
