#pragma once
// Text conversions that never fail: invalid input becomes U+FFFD.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvik {

// Bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// UTF-16LE bytes (an odd last byte is dropped) as UTF-8; unpaired surrogates
// become U+FFFD.
std::string utf16le_to_utf8(std::span<const std::uint8_t> bytes);
// UTF-8 as UTF-16LE bytes, with a terminating NUL when asked.
std::vector<std::uint8_t> utf8_to_utf16le(std::string_view utf8, bool with_nul);

// Trims Unicode white space at both ends (ASCII and the common Unicode spaces).
std::string_view trim_space(std::string_view text);
// The same at the start only, and at the end only.
std::string_view trim_start_space(std::string_view text);
std::string_view trim_end_space(std::string_view text);
// Splits at runs of white space; no piece is empty.
std::vector<std::string_view> split_space(std::string_view text);
// Splits into lines at '\n'; a '\r' before it is dropped; no final empty line.
std::vector<std::string_view> split_lines(std::string_view text);

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace norvik
