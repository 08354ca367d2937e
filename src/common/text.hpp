#pragma once
// Unicode white space and lines; the UTF conversions and ASCII case folding
// come with it from the bottom folder.

#include "base/ascii_case.hpp"
#include "base/utf.hpp"

#include <string_view>
#include <vector>

namespace norvik {

// Trims Unicode white space at both ends (ASCII and the common Unicode spaces).
std::string_view trim_space(std::string_view text);
// The same at the start only, and at the end only.
std::string_view trim_start_space(std::string_view text);
std::string_view trim_end_space(std::string_view text);
// Splits at runs of white space; no piece is empty.
std::vector<std::string_view> split_space(std::string_view text);
// Splits into lines at '\n'; a '\r' before it is dropped; no final empty line.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace norvik
